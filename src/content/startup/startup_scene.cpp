// The start-up scene: the persistent roots, then the start-up flow. A player who accepted the
// privacy policy on an earlier launch waits on the loading screen (8 s) for the menu scene; a
// new player goes on at once, to the menu scene's privacy panel.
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

// What a new player sees for the one frame before the menu scene: the game's title.
Object& build_privacy_object(World& world, Object& canvas) {
    Object& splash = make_panel(world, "PrivacyPolicy", canvas, false, Color::rgba8(10, 13, 19));
    make_picture(world, "LoadingTruck", splash, {0, 120}, {320, 160}, "LoadingTruck");
    make_text(world, "Title", splash, {0, -60}, {1200, 110}, "TRUCK DRIVER", 84);
    splash.add_component<SceneLoad>();
    return splash;
}

}  // namespace

void build_persistent_objects(World& world) {
    build_ads_root(world);
    build_memory_tier_checker(world);
    build_audio_manager(world);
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
