// The start-up scene: the persistent roots, then the start-up flow. Every launch waits 8 s on a
// loading bar (the time the start-up app-open ad has to show): a player who accepted the privacy
// policy before sees the plain loading screen, a new player a welcome above the bar.
#include "content/startup/startup_scene.h"

#include "content/shared/panels.h"
#include "content/shared/ui_builders.h"
#include "content/startup/ads_root.h"
#include "content/startup/audio_content.h"
#include "content/startup/world_content.h"
#include "menus/scene_flow.h"
#include "platform/world.h"

namespace tg::content {

namespace {

void keep_across_scene_loads(World& world, const char* root_name) {
    if (Object* root = world.find_including_inactive(root_name))
        root->add_component<DontDestroyOnLoad>();
}

// What a new player sees before the menu scene asks for the privacy policy.
Object& build_privacy_object(World& world, Object& canvas) {
    LoadingPanelController& loading =
        build_loading_panel(world, canvas, LoadingPanelController::State::MainMenu);
    Object& welcome = loading.object();
    welcome.set_name("PrivacyPolicy");
    make_text(world, "Welcome", welcome, {0, 380}, {1400, 100}, "Welcome, driver!", 64)
        .set_color(Color::rgba8(255, 201, 74));
    return welcome;
}

}  // namespace

void build_persistent_objects(World& world) {
    build_ads_root(world);
    build_memory_tier_checker(world);
    build_audio_manager(world);
    build_alert_toast(world);
}

void build_startup_scene(World& world) {
    build_persistent_objects(world);
    keep_across_scene_loads(world, "PluginManager");
    keep_across_scene_loads(world, "DeviceCapabilityChecker");

    Object& canvas = make_canvas(world, "SplashCanvas");
    // The handler reads the previous launch's acceptance before SplashScene resets it.
    auto& handler = world.create_object("SplashSceneHandler").add_component<SplashSceneHandler>();
    world.create_object("SplashScene").add_component<SplashScene>();
    handler.PrivacyPolicy = &build_privacy_object(world, canvas);
    LoadingPanelController& loading =
        build_loading_panel(world, canvas, LoadingPanelController::State::MainMenu);
    loading.object().set_name("LoadingScreen");
    handler.LoadingScreen = &loading.object();
}

}  // namespace tg::content
