// The start-up scene: the persistent roots, then the start-up flow.
#include "content/startup/startup_scene.h"

#include "content/startup/ads_root.h"
#include "content/startup/audio_content.h"
#include "content/startup/world_content.h"

namespace tg::content {

void build_persistent_objects(World& world) {
    build_ads_root(world);
    build_memory_tier_checker(world);
    build_audio_manager(world);
}

void build_startup_scene(World& world) {
    build_persistent_objects(world);
}

}  // namespace tg::content
