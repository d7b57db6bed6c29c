#pragma once
// The world engine parts: animation (animators and cutscene timelines) and navigation (the
// scene's walkable surface and its agents). The app installs them right after creating its
// world; each part is also created on first use.
namespace tg {

class World;

void install_world_systems(World& world);

}  // namespace tg
