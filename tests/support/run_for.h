#pragma once
// Frames for a stretch of time, as the device would run them: each frame is one step of
// 1 / the device's frame rate (30 unless the game set another), and the count is rounded to
// the nearest whole frame.
#include <cmath>

#include "platform/world.h"

namespace tg::test {

inline void run_for(World& world, double seconds) {
    const auto frames =
        static_cast<int>(std::lround(seconds * world.device().effective_frame_rate()));
    for (int i = 0; i < frames; ++i) world.step();
}

}  // namespace tg::test
