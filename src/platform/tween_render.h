#pragma once
// Shorthand tweens of the render model: lights and the world's ambient light.
#include "platform/render.h"
#include "platform/tween.h"

namespace tg::tween {

inline Tween color(Light& light, Color to, float duration) {
    Light* l = &light;
    return tween::to<Color>(
        light.world(), light, [l] { return l->color(); }, [l](Color c) { l->set_color(c); }, to,
        duration);
}

inline Tween intensity(Light& light, float to, float duration) {
    Light* l = &light;
    return tween::to<float>(
        light.world(), light, [l] { return l->intensity(); }, [l](float v) { l->set_intensity(v); },
        to, duration);
}

// The world's ambient light colour; lives as long as the world. Its target for killing is
// the world's RenderSettings.
inline Tween ambient_color(World& world, Color to, float duration) {
    RenderSettings* s = &RenderSettings::of(world);
    TweenTarget target;
    target.id = s;
    return tween::to<Color>(
        world, target, [s] { return s->ambient_light; }, [s](Color c) { s->ambient_light = c; }, to,
        duration);
}

}  // namespace tg::tween
