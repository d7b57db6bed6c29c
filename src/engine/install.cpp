/*
 * Sets up the world's systems in a fixed order, then installs the simulated services and returns
 * what that gives. The overload that takes only service settings wraps them in a default
 * EngineSetup.
 */
#include "engine/install.h"

#include "engine/nav_components/navigation_system.h"
#include "engine/ui/install.h"
#include "engine/vehicle/vehicle_system.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace tg {

sdk::SdkSimulators install_engine(World& world, const EngineSetup& setup) {
    if (setup.seed) world.set_seed(*setup.seed);
    install_ui_systems(world);
    PhysicsSystem::of(world);
    VehicleSystem::of(world);
    NavigationSystem::of(world).set_disk_cache(setup.nav_cache_dir);
    Tweens::of(world);
    AnimationSystem::of(world);
    RenderSystem::of(world);
    AudioSystem::of(world);
    sdk::SdkSetup services = setup.sdk;
    // Works on a copy, so the caller's setup is unchanged. Headless mode keeps whatever value the
    // caller chose.
    if (setup.mode == EngineMode::windowed) services.settings.ads.placeholders = true;
    return sdk::install_sdk_simulators(world, services);
}

sdk::SdkSimulators install_engine(World& world, const sdk::SdkSetup& services) {
    EngineSetup setup;
    setup.sdk = services;
    return install_engine(world, setup);
}

}  // namespace tg
