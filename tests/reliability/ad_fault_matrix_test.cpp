// Each fault the ad services can have, met in each phase of play, with the app sent to the
// background and back: the game never crashes, time runs at its normal speed again, no layer
// is left blocking input and the ads end idle. Each cell is a scenario script run by the game.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/scratch_env.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;

struct Phase {
    const char* name;
    const char* before;  // puts the game in the phase; the fault comes first
    const char* after;   // leaves the phase, back to driving or to the menu
};

// The scripts start in a level (level 0, whose rewarded ad is offered by the start cutscene's
// skip button).
const Phase kPhases[] = {
    {"level start", "frames 2\n", "wait-until active PauseButton 40\n"},
    {"loading countdown",
     "wait-until active PauseButton 40\npress PauseButton\nwait-until ads-idle 10\n"
     "press PausePanel/HomeButton\nwait 2\n",
     "wait 10\nexpect scene 1\n"},
    {"pause panel", "wait-until active PauseButton 40\npress PauseButton\n",
     "wait-until ads-idle 30\npress PausePanel/ResumeButton\n"},
    {"rewarded ad", "frames 2\npress StartCutScenes[0]/SkipButton\nwait 1\n",
     "wait-until active PauseButton 40\n"},
};

const char* const kFaults[] = {"load-error",   "load-null",      "slow-load",
                               "show-failure", "can-show-false", "paid-no-value"};

// A fault meets whichever ad is asked for next, so each full-screen format gets one.
const char* const kFormats[] = {"interstitial", "rewarded", "app-open"};

std::string script_for(const char* fault, const Phase& phase) {
    std::ostringstream s;
    for (const char* format : kFormats) {
        s << "ad " << fault << " " << format << (std::string(fault) == "slow-load" ? " 3" : "")
          << "\n";
    }
    s << phase.before << "app background\nframes 3\napp foreground\nframes 3\n"
      << phase.after << "wait-until ads-idle 30\nexpect timescale 1\n"
      << "expect inactive BlackBackgroundImageForBanners\n";
    return s.str();
}

TEST(AdFaultMatrix, EveryFaultInEveryPhaseEndsWithTheGamePlayable) {
    const char* exe = std::getenv("TRUCKGAME_EXE");
    if (!exe) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    ScratchDir dir;
    int cells = 0;
    for (const Phase& phase : kPhases) {
        for (const char* fault : kFaults) {
            SCOPED_TRACE(std::string(fault) + " during the " + phase.name);
            const fs::path script = dir.path() / ("cell_" + std::to_string(cells++) + ".script");
            std::ofstream(script) << script_for(fault, phase);
            const fs::path output = dir.path() / "output.txt";
            const std::string command =
                std::string(exe) + " --headless --data-dir " + (dir.path() / "data").string() +
                " --scene 2 --pref SelectedLevel=0 --pref PrivacyPolicy=1 --script " +
                script.string() + " >" + output.string() + " 2>&1";
            const int status = std::system(command.c_str());
            std::ifstream in(output);
            std::stringstream said;
            said << in.rdbuf();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << script_for(fault, phase) << "\n"
                << said.str().substr(said.str().size() > 1500 ? said.str().size() - 1500 : 0);
        }
    }
}

}  // namespace
}  // namespace tg::test
