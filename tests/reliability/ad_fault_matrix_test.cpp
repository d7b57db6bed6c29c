// Each fault the ad services can have, met in each phase of play and of the menus, with the
// app sent to the background and back: the game never crashes, time runs at its normal speed
// again, no layer is left blocking input, the ads end idle and no ad's event reached the game
// twice. Each cell is a scenario script run by the game.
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
    const char* args;    // where the game starts
    const char* before;  // puts the game in the phase; the fault comes first
    const char* after;   // leaves the phase, back to driving or to the menu
};

constexpr const char* kLevel = "--scene 2 --pref SelectedLevel=0 --pref PrivacyPolicy=1";
constexpr const char* kMenu =
    "--scene 1 --pref PrivacyPolicy=1 --pref ProfilePanel=0 --pref AvatarPanel=0 "
    "--pref CountryPanel=0 --pref SelectedTruck=3";

// Level 0's rewarded ad is offered by the start cutscene's skip button; the main menu's by its
// video button; the garage's by the try button of a locked truck (truck 3).
const Phase kPhases[] = {
    {"level start", kLevel, "frames 2\n", "wait-until active PauseButton 40\n"},
    {"loading countdown", kLevel,
     "wait-until active PauseButton 40\npress PauseButton\nwait-until ads-idle 10\n"
     "press PausePanel/HomeButton\nwait 2\n",
     "wait 10\nexpect scene 1\n"},
    {"pause panel", kLevel, "wait-until active PauseButton 40\npress PauseButton\n",
     "wait-until ads-idle 30\npress PausePanel/ResumeButton\n"},
    {"rewarded ad", kLevel, "frames 2\npress StartCutScenes[0]/SkipButton\nwait 1\n",
     "wait-until active PauseButton 40\n"},
    {"main menu", kMenu, "wait 8\npress MainMenu/WatchAdForCoinButton\nwait 1\n",
     "wait-until ads-idle 30\nexpect active MainMenu\n"},
    {"garage", kMenu,
     "frames 2\npress MainMenu/PlayButton\nwait 8\npress TryITWithAdButton\nwait 1\n",
     "wait-until ads-idle 30\nexpect active TruckSelection\n"},
};

struct Fault {
    const char* name;  // none: only the trip to the background
    const char* background;
};

// Each fault with a short trip to the background; then a long one without a fault, past the
// app-open ad's debounce, so that coming back may show one over the phase.
const Fault kFaults[] = {
    {"load-error", "frames 3\n"},
    {"load-null", "frames 3\n"},
    {"slow-load", "frames 3\n"},
    {"show-failure", "frames 3\n"},
    {"can-show-false", "frames 3\n"},
    {"paid-no-value", "frames 3\n"},
    {"none", "wait 5\n"},
};

// A fault meets whichever ad is asked for next, so each full-screen format gets one.
const char* const kFormats[] = {"interstitial", "rewarded", "app-open"};

std::string script_for(const Fault& fault, const Phase& phase) {
    std::ostringstream s;
    const std::string name = fault.name;
    for (const char* format : kFormats) {
        if (name == "none") break;
        s << "ad " << name << " " << format << (name == "slow-load" ? " 3" : "") << "\n";
    }
    s << phase.before << "app background\n"
      << fault.background << "app foreground\nframes 3\n"
      << phase.after << "wait-until ads-idle 30\nexpect timescale 1\n"
      << "expect inactive BlackBackgroundImageForBanners\nexpect ad callbacks-once\n";
    return s.str();
}

TEST(AdFaultMatrix, EveryFaultInEveryPhaseEndsWithTheGamePlayable) {
    const char* exe = std::getenv("TRUCKGAME_EXE");
    if (!exe) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    ScratchDir dir;
    int cells = 0;
    for (const Phase& phase : kPhases) {
        for (const Fault& fault : kFaults) {
            SCOPED_TRACE(std::string(fault.name) + " during the " + phase.name);
            const fs::path script = dir.path() / ("cell_" + std::to_string(cells++) + ".script");
            std::ofstream(script) << script_for(fault, phase);
            const fs::path output = dir.path() / "output.txt";
            const std::string command = std::string(exe) + " --headless --data-dir " +
                                        (dir.path() / "data").string() + " " + phase.args +
                                        " --script " + script.string() + " >" + output.string() +
                                        " 2>&1";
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
