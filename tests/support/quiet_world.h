#pragma once
// A world whose log keeps its lines to itself: for tests that provoke errors on purpose and
// read them from the history instead of the console.
#include "platform/log.h"
#include "platform/world.h"

namespace tg::test {

struct QuietWorld : World {
    QuietWorld() { log().set_output_enabled(false); }
};

}  // namespace tg::test
