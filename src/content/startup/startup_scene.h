#pragma once
// Scene 0 (start-up): the objects that survive every later scene and the start-up flow.
namespace tg {
class World;
}

namespace tg::content {

// The start-up scene's objects that survive every later scene (advertising root, memory-tier
// checker, analytics, audio). Building scene 0 includes them; starting elsewhere builds them
// first.
void build_persistent_objects(World& world);

// Builds scene 0.
void build_startup_scene(World& world);

}  // namespace tg::content
