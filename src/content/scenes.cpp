/*
 * Hands the world's scene loader each scene's index, name and build function; the builders are
 * passed along here, not called.
 */
#include "content/scenes.h"

#include "content/gameplay/gameplay_scene.h"
#include "content/menu/menu_scene.h"
#include "content/startup/startup_scene.h"
#include "platform/world.h"

namespace tg::content {

void register_scenes(World& world) {
    world.scenes().add(kStartupScene, "Splash", build_startup_scene);
    world.scenes().add(kMenuScene, kMenuSceneName, build_menu_scene);
    world.scenes().add(kGameplayScene, "GamePlay", build_gameplay_scene);  // its panels included
}

}  // namespace tg::content
