#pragma once
// Shorthand tweens of UI widgets: anchored positions, fill amounts, alphas, slider values and
// number counters on texts. Each is tied to its widget's life like every tween.
#include <cstdint>
#include <string>

#include "platform/tween.h"
#include "platform/ui.h"

namespace tg {

// "1234567" -> "1,234,567" (and "-1,234" below zero).
inline std::string with_thousands_separators(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

namespace tween {

inline Tween anchor_pos(RectTransform& rect, Vec2 to, float duration, bool snapping = false) {
    RectTransform* r = &rect;
    Tween t = tween::to<Vec2>(
        rect.world(), rect, [r] { return r->anchored_position(); },
        [r](Vec2 p) { r->set_anchored_position(p); }, to, duration);
    if (snapping) t.set_snapping();
    return t;
}

inline Tween anchor_pos_y(RectTransform& rect, float to, float duration, bool snapping = false) {
    RectTransform* r = &rect;
    Tween t = tween::to<float>(
        rect.world(), rect, [r] { return r->anchored_position().y; },
        [r](float y) {
            r->set_anchored_position({r->anchored_position().x, y});
        },
        to, duration);
    if (snapping) t.set_snapping();
    return t;
}

inline Tween fill_amount(Image& image, float to, float duration) {
    Image* i = &image;
    return tween::to<float>(
        image.world(), image, [i] { return i->fill_amount(); },
        [i](float v) { i->set_fill_amount(v); }, to, duration);
}

// The alpha of an image's (or any widget's) colour.
inline Tween fade(Widget& widget, float to, float duration) {
    Widget* w = &widget;
    return tween::to<float>(
        widget.world(), widget, [w] { return w->alpha(); }, [w](float a) { w->set_alpha(a); }, to,
        duration);
}

inline Tween fade(CanvasGroup& group, float to, float duration) {
    CanvasGroup* g = &group;
    return tween::to<float>(
        group.world(), group, [g] { return g->alpha(); }, [g](float a) { g->set_alpha(a); }, to,
        duration);
}

inline Tween value(Slider& slider, float to, float duration) {
    Slider* s = &slider;
    return tween::to<float>(
        slider.world(), slider, [s] { return s->value(); }, [s](float v) { s->set_value(v); }, to,
        duration);
}

// Counts from one whole number to another, writing each value into the text.
inline Tween counter(Text& text, int from, int to, float duration,
                     bool thousands_separators = true) {
    Text* t = &text;
    return tween::to<int>(
               text.world(), text, [from] { return from; },
               [t, thousands_separators](int v) {
                   t->set_text(thousands_separators ? with_thousands_separators(v)
                                                    : std::to_string(v));
               },
               to, duration)
        .from(from);
}

}  // namespace tween
}  // namespace tg
