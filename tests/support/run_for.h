#pragma once
// Running a world for a stretch of time, the three ways tests need:
// - run_for: frames as the device would run them, each one step of 1 / the device's frame
//   rate (30 unless the game set another), the count rounded to the nearest whole frame;
// - run_game_time: frames until that much game (scaled) time has passed, whatever the frame
//   rate; while the clock stands still it gives up after 4 s + 1 s of real time;
// - run_real_time: frames until that much real time has passed (also while time is frozen).
#include <cmath>

#include "platform/world.h"

namespace tg::test {

inline void run_for(World& world, double seconds) {
    const auto frames =
        static_cast<int>(std::lround(seconds * world.device().effective_frame_rate()));
    for (int i = 0; i < frames; ++i) world.step();
}

inline void run_game_time(World& world, double seconds) {
    const double end = world.time().time() + seconds - 1e-6;
    const double real_end = world.time().real_time() + 4 * seconds + 1;
    while (world.time().time() < end && world.time().real_time() < real_end) world.step();
}

inline void run_real_time(World& world, double seconds) {
    const double end = world.time().real_time() + seconds - 1e-6;
    while (world.time().real_time() < end) world.step();
}

}  // namespace tg::test
