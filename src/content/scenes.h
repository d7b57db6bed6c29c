#pragma once
// The game's three scenes by build index: start-up (0), "MainMenu" (1) and gameplay (2).
namespace tg {
class World;
}

namespace tg::content {

inline constexpr int kStartupScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kGameplayScene = 2;
inline constexpr const char* kMenuSceneName = "MainMenu";

// Registers the builders of every scene with the world's scene loader.
void register_scenes(World& world);

// The start-up scene's objects that survive every later scene (advertising root, memory-tier
// checker, analytics, audio). Building scene 0 includes them; starting elsewhere builds them
// first.
void build_persistent_objects(World& world);

}  // namespace tg::content
