#include "engine/presentation.h"

#include "platform/tween.h"
#include "platform/world.h"

namespace tg {

void install_presentation_systems(World& world) {
    Tweens::of(world);
}

}  // namespace tg
