#pragma once
// The executable's body: opens the save, boots the scenes and runs the frame loop.
#include "app/options.h"

namespace tg::app {

enum ExitCode : int {
    kExitOk = 0,
    kExitExpectationFailed = 1,
    kExitUsage = 2,
    kExitDataDir = 3,
    kExitNoWindow = 3,  // --window, and no window could be opened
};

int run(const Options& options);

}  // namespace tg::app
