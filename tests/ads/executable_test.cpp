// The game itself, headless: the start-up order of the advertising subsystem in its log, and
// the analytics file after a script has shown an interstitial.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scratch_env.h"

namespace tg::test {
namespace {

// Runs the game; returns its exit status and fills `output` with what it printed.
int run_game(const std::string& args, std::string& output) {
    // Callers check the variable first: building a string from a null pointer is undefined.
    const char* exe = std::getenv("TRUCKGAME_EXE");
    // Merging stderr into stdout keeps both streams in one text. The command goes through a shell,
    // so args has to be written as the shell expects it.
    std::string cmd = std::string(exe) + " " + args + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    // Reads to the end of the stream before pclose, so the game cannot block on a full pipe while
    // it is being waited for.
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    // A game ended by a signal has no exit status and gives -1, as does a pipe that could not be
    // opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AdsExecutable, StartUpLogShowsSetUpConsentInitialisationAndFirstLoadsInOrder) {
    if (!std::getenv("TRUCKGAME_EXE")) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    ScratchDir dir;
    std::string output;
    ASSERT_EQ(
        run_game("--headless --log --ads-debug --frames 300 --data-dir " + dir.path().string(),
                 output),
        0)
        << output;
    // The space after "rewarded" matters: without it the entry would also match the
    // rewarded-interstitial line.
    const char* order[] = {
        "LoadAppOpenAd Called",
        "ad-sim: load app-open",
        "Gathering consent.",
        "Consent information updated successfully.",
        "Consent form handled successfully.",
        "ad-sim: initialise",
        "Zorvik initialization complete.",
        "ad-sim: load interstitial",
        "ad-sim: load rewarded ",
        "ad-sim: load rewarded-interstitial",
    };
    // Each search starts where the last match began, so an entry that appears only before its
    // predecessor counts as out of order. Other lines may stand in between.
    std::size_t from = 0;
    for (const char* line : order) {
        std::size_t at = output.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << output;
        from = at;
    }
}

TEST(AdsExecutable, AnInterstitialShownByAScriptIsInTheAnalyticsFile) {
    if (!std::getenv("TRUCKGAME_EXE")) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    ScratchDir dir;
    const auto script = dir.path() / "interstitial.script";
    // The wait lets start-up and the first loads finish before the buttons are pressed; wait-until
    // then holds the game open until the ad is over.
    std::ofstream(script) << "wait 10\n"
                             "press Testingads/ShowHide\n"
                             "press Testingads/ShowInterStitialLoading_Admob\n"
                             "wait-until ads-idle 20\n"
                             "expect ad interstitial shown\n";
    std::string output;
    const auto data = dir.path() / "data";
    ASSERT_EQ(run_game("--headless --ads-debug --data-dir " + data.string() + " --script " +
                           script.string(),
                       output),
              0)
        << output;
    std::ifstream in(data / "analytics.jsonl");
    bool found = false;
    for (std::string text; std::getline(in, text);) {
        // With exceptions off, a line that is not valid JSON yields a discarded value; is_object
        // is false for it and the line is skipped instead of ending the test.
        auto line = nlohmann::json::parse(text, nullptr, false);
        if (line.is_object() && line.value("event", "") == "ad_impression" &&
            line["parameters"]["ad_format"] == "Interstitial Ad") {
            found = true;
        }
    }
    EXPECT_TRUE(found) << output;
}

}  // namespace
}  // namespace tg::test
