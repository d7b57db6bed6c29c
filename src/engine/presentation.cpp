/*
 * Sets up the tween, render and audio systems by asking for each one's instance.
 */
#include "engine/presentation.h"

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace tg {

void install_presentation_systems(World& world) {
    Tweens::of(world);
    RenderSystem::of(world);
    AudioSystem::of(world);
}

}  // namespace tg
