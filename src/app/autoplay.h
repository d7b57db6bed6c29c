#pragma once
// `--autoplay`: the gameplay scene with the stored selections, driven by the autopilot from
// spawn to the results panel, one printed line per event of the level; headless, or drawn in a
// window to watch.
#include <functional>
#include <ostream>

namespace tg {
class World;
}

namespace tg::app {

inline constexpr double kAutoplayGameTimeLimit = 600;  // seconds of game time

// Asks for the autopilot before the gameplay scene is built.
void request_autoplay(World& world);

// Runs frames until the level's results panel has counted up (0), or until the game-time
// limit passes without it (1, with the reason on `err`). A quit (the window closed) stops it
// with a line on `out` (0). `step` runs a frame (a window's, drawn); empty: a headless frame.
int run_autoplay(World& world, std::ostream& out, std::ostream& err,
                 double game_time_limit = kAutoplayGameTimeLimit,
                 const std::function<void()>& step = {});

}  // namespace tg::app
