#pragma once
// `--autoplay`: the gameplay scene with the stored selections, driven by the autopilot from
// spawn to the results panel, one printed line per event of the level.
#include <ostream>

namespace tg {
class World;
}

namespace tg::app {

inline constexpr double kAutoplayGameTimeLimit = 600;  // seconds of game time

// Asks for the autopilot before the gameplay scene is built.
void request_autoplay(World& world);

// Runs frames until the level's results panel has counted up (0), or until the game-time
// limit passes without it (1, with the reason on `err`).
int run_autoplay(World& world, std::ostream& out, std::ostream& err,
                 double game_time_limit = kAutoplayGameTimeLimit);

}  // namespace tg::app
