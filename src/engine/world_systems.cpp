/*
 * Asks for both systems up front; of() creates them in the given world.
 */
#include "engine/world_systems.h"

#include "engine/nav_components/navigation_system.h"
#include "platform/animation.h"

namespace tg {

void install_world_systems(World& world) {
    AnimationSystem::of(world);
    NavigationSystem::of(world);
}

}  // namespace tg
