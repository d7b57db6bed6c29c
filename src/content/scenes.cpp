#include "content/scenes.h"

#include "content/ads_root.h"
#include "content/audio_content.h"
#include "content/gameplay_scene.h"
#include "content/panels.h"
#include "content/world_content.h"
#include "platform/world.h"

namespace tg::content {

namespace {

void build_startup(World& world) {
    build_persistent_objects(world);
}

void build_menu(World& world) {
    build_menu_ui(world);
}

void build_gameplay(World& world) {
    build_gameplay_scene(world);  // its panel manager and panels included
}

}  // namespace

void register_scenes(World& world) {
    world.scenes().add(kStartupScene, "Splash", build_startup);
    world.scenes().add(kMenuScene, kMenuSceneName, build_menu);
    world.scenes().add(kGameplayScene, "GamePlay", build_gameplay);
}

void build_persistent_objects(World& world) {
    build_ads_root(world);
    build_memory_tier_checker(world);
    build_audio_manager(world);
}

}  // namespace tg::content
