// The executable's command line: flags parse into options, bad ones exit with code 2, and a
// second game on the same data directory is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "engine/prefs_file.h"
#include "platform/log.h"

namespace tg::test {
namespace {

TEST(Options, UnderstoodFlags) {
    auto parsed = app::parse_options({"--headless", "--data-dir", "/tmp/d", "--scene", "2",
                                      "--pref", "Score=100", "--pref", "Name=text:Ann=B",
                                      "--memory-mb", "4096", "--seed", "7", "--frames", "10",
                                      "--log", "--ads-debug", "--ads-test-mode", "off"});
    // Later checks index into the parsed options, so a parse error has to end the test here.
    ASSERT_EQ(parsed.error, "");
    const auto& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.data_dir, "/tmp/d");
    EXPECT_EQ(o.scene, 2);
    ASSERT_EQ(o.preset_prefs.size(), 2u);
    EXPECT_EQ(std::get<std::int32_t>(o.preset_prefs[0].second), 100);
    EXPECT_EQ(o.preset_prefs[1].first, "Name");
    // The key ends at the first '=', so a text value may contain more of them: "Name=text:Ann=B"
    // gives the key "Name" and the text "Ann=B". Without the text: prefix a value is read as an
    // integer.
    EXPECT_EQ(std::get<std::string>(o.preset_prefs[1].second), "Ann=B");
    EXPECT_EQ(o.memory_mb, 4096);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.frames, 10);
    EXPECT_TRUE(o.keep_log && o.ads_debug && !o.ads_test_mode);
}

TEST(Options, CityLoadForBenchmarks) {
    auto parsed = app::parse_options({"--traffic-budget", "100", "--pedestrians", "0"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.traffic_budget, 100);
    EXPECT_EQ(parsed.options.pedestrians, 0);
    // An absent flag leaves the option empty, which keeps "not given" apart from a real number
    // such as the 0 pedestrians above.
    EXPECT_FALSE(app::parse_options({}).options.traffic_budget);
}

TEST(Options, BadFlagsAreNamedInTheError) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message, not all of it. Where a value is missing, the next flag
        // must not be swallowed as one: "--data-dir --frames 5" complains about the directory. The
        // large score is refused because it exceeds the 32-bit maximum of 2147483647.
        std::string mentions;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--scene"}, "--scene needs"},
        {{"--data-dir", "--frames", "5"}, "--data-dir needs a directory"},
        {{"--script", "--autoplay"}, "--script needs a script file"},
        {{"--scene", "3"}, "build index"},
        {{"--scene", "x"}, "build index"},
        {{"--pref", "Score"}, "KEY=INT"},
        {{"--pref", "=5"}, "KEY=INT"},
        {{"--pref", "Score=12abc"}, "not a 32-bit integer"},
        {{"--pref", "Score=99999999999"}, "not a 32-bit integer"},
        {{"--memory-mb", "0"}, "memory"},
        {{"--traffic-budget", "501"}, "car count"},
        {{"--pedestrians", "-1"}, "pedestrian count"},
        {{"--seed", "-1"}, "--seed"},
        {{"--ads-test-mode", "maybe"}, "on or off"},
        {{"--headless", "--window"}, "exclude"},
        {{"--fullscreen", "--headless"}, "--headless and --fullscreen exclude"},
    };
    for (const auto& c : cases) {
        auto parsed = app::parse_options(c.args);
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos)
            << c.args[0] << " gave: " << parsed.error;
    }
}

// Returns the game's exit code, or -1 if the executable is not set or did not exit normally. An
// exit code lies between 0 and 255, so the two cannot be confused.
int run_game(const std::string& args) {
    const char* exe = std::getenv("TRUCKGAME_EXE");
    if (!exe) return -1;
    std::string cmd = std::string(exe) + " " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, ExitCodes) {
    if (!std::getenv("TRUCKGAME_EXE")) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    // The process id keeps test runs that overlap from sharing a directory. Anything left by an
    // earlier process with the same id is removed first.
    auto dir = std::filesystem::temp_directory_path() / ("tg-exit-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const std::string data = " --headless --data-dir " + dir.string();
    EXPECT_EQ(run_game("--bogus"), 2);
    EXPECT_EQ(run_game("--pref Score=x" + data), 2);
    EXPECT_EQ(run_game("--frames 3" + data), 0);
    {
        // The log is declared before the opened file and so outlives it. Leaving this block
        // releases the directory, which is why the same command succeeds again afterwards.
        Log log;
        auto held = PrefsFile::open(dir, log);  // another running game holds the directory
        ASSERT_EQ(held.status, PrefsOpenStatus::Opened);
        // A directory in use has its own code, 3, distinct from the 2 of a bad flag.
        EXPECT_EQ(run_game("--frames 3" + data), 3);
    }
    EXPECT_EQ(run_game("--frames 3" + data), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tg::test
