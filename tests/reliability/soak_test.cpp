// The game as a process, treated roughly: killed at random moments while the autopilot plays
// and started again on the same data directory, the save always loads and progress never goes
// back; many levels in one process keep their memory. The counts are short for the test
// suite; TRUCKGAME_SOAK_KILLS and TRUCKGAME_SOAK_LEVELS make a longer run by hand.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs_file.h"
#include "engine/scratch_env.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;

int from_env(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// Starts the game with `args` (output to /dev/null) and returns its process id.
pid_t start_game(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

struct Ended {
    int status = 0;
    long max_rss_kb = 0;
};

Ended wait_for(pid_t pid) {
    Ended ended;
    rusage usage{};
    ::wait4(pid, &ended.status, 0, &usage);
    ended.max_rss_kb = usage.ru_maxrss;
    return ended;
}

struct Progress {
    int level = 0;
    int score = 0;
};

Progress load_save(const fs::path& dir) {
    Log log;
    auto opened = PrefsFile::open(dir, log);
    EXPECT_TRUE(opened.file) << opened.message;
    if (!opened.file) return {};
    Prefs prefs;
    const PrefsLoadOutcome outcome = opened.file->load(prefs);
    EXPECT_TRUE(outcome == PrefsLoadOutcome::Loaded || outcome == PrefsLoadOutcome::FreshInstall)
        << "the save of a killed game always loads";
    return {prefs.get_int("Level"), prefs.get_int("Score")};
}

TEST(Soak, AGameKilledAtRandomDuringAutoplayNeverBreaksItsSaveOrLosesProgress) {
    const char* exe = std::getenv("TRUCKGAME_EXE");
    if (!exe) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    ScratchDir dir;
    const int kills = from_env("TRUCKGAME_SOAK_KILLS", 12);
    std::mt19937 random(17);
    const std::vector<std::string> game = {exe, "--headless", "--autoplay", "--data-dir",
                                           dir.path().string()};
    // One whole run first: the kills then land anywhere in a level, however fast this build.
    const auto started = std::chrono::steady_clock::now();
    wait_for(start_game(game));
    const auto whole_run = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::uniform_int_distribution<int> delay_ms(0, static_cast<int>(whole_run.count()));
    Progress best = load_save(dir.path());
    int completed_runs = 0;
    for (int run = 0; run < kills; ++run) {
        const pid_t pid = start_game(game);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
        ::kill(pid, SIGKILL);
        const Ended ended = wait_for(pid);
        if (WIFEXITED(ended.status)) ++completed_runs;

        const Progress now = load_save(dir.path());
        EXPECT_GE(now.level, best.level) << "run " << run;
        EXPECT_GE(now.score, best.score) << "run " << run;
        best = now;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            EXPECT_FALSE(e.path().filename().string().starts_with("prefs.json.corrupt-"))
                << "run " << run << ": a save was set aside";
        }
    }
    std::printf("soak: %d kills within a %lld ms run (%d runs ended first), Level %d, Score %d\n",
                kills, static_cast<long long>(whole_run.count()), completed_runs, best.level,
                best.score);
}

// A script that retries the level `levels` times from its pause panel.
fs::path retry_script(const fs::path& dir, int levels) {
    const fs::path file = dir / ("retry_" + std::to_string(levels) + ".script");
    std::ofstream out(file);
    out << "frames 2\n";
    for (int i = 0; i < levels; ++i) {
        out << "wait-until active PauseButton 40\npress PauseButton\nwait-until ads-idle 10\n"
               "press PausePanel/RetryButton\nwait 9\n";
    }
    out << "wait-until active PauseButton 40\n";
    return file;
}

long peak_memory_kb(const char* exe, const fs::path& dir, int levels) {
    const pid_t pid =
        start_game({exe, "--headless", "--data-dir", (dir / "data").string(), "--scene", "2",
                    "--pref", "PrivacyPolicy=1", "--script", retry_script(dir, levels).string()});
    const Ended ended = wait_for(pid);
    EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0)
        << levels << " levels: the script did not pass";
    return ended.max_rss_kb;
}

TEST(Soak, ManyLevelsInOneProcessStayWithinTheirMemoryBudget) {
    const char* exe = std::getenv("TRUCKGAME_EXE");
    if (!exe) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    ScratchDir dir;
    const int few = 5;
    const int many = from_env("TRUCKGAME_SOAK_LEVELS", 25);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer holds freed memory back on purpose, so only the run itself is checked.
    peak_memory_kb(exe, dir.path(), 2 * few);
    GTEST_SKIP() << "memory growth is measured in the release build";
#endif
    const long before = peak_memory_kb(exe, dir.path(), few);
    const long after = peak_memory_kb(exe, dir.path(), many);
    const double growth_kb = static_cast<double>(after - before) / (many - few);
    std::printf("soak: %d levels peak %ld KB, %d levels peak %ld KB: %.1f KB a level\n", few,
                before, many, after, growth_kb);
    constexpr double kBudgetKbPerLevel = 512;
    EXPECT_LT(growth_kb, kBudgetKbPerLevel);
}

}  // namespace
}  // namespace tg::test
