#pragma once
// The game's three scenes by build index: start-up (0), "MainMenu" (1) and gameplay (2). Each
// scene's builders live in a folder of their own: startup/, menu/, gameplay/; shared/ holds the
// panels and UI builders more than one scene uses, data/ the readers of the content files.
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

}  // namespace tg::content
