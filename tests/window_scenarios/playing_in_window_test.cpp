// Playing in a window with no one at it or with a player: test ads close by themselves under a
// script and under the autopilot, a player closes them with the X shown after the countdown,
// and the autopilot drives in the window as it does headless until the window is closed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_mode.h"
#include "engine/install.h"
#include "engine/window/image_io.h"
#include "window/offscreen_window.h"
#include "window_scenarios/shell_command.h"

namespace tg::app {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // the runner found no xvfb-run

using test::Outcome;
using test::run_command;
using test::shell_quoted;

bool has_xvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

class PlayingInAWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tg-playing-in-window-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    gl::Image shot(const std::string& file) {
        std::string error;
        auto image = gl::read_image((dir_ / file).string(), &error);
        EXPECT_TRUE(image) << error;
        return image ? *image : gl::Image{};
    }

    fs::path dir_;
};

// The share of an image's pixels that are the test ad's backdrop.
double backdrop_share(const gl::Image& image) {
    long backdrop = 0, n = 0;
    for (int y = 0; y < image.height; y += 4) {
        for (int x = 0; x < image.width; x += 4, ++n) {
            const gl::testing::Mean m = gl::testing::mean_colour(image, x, y, 1, 1);
            backdrop += std::abs(m.r * 255 - 40) < 3 && std::abs(m.b * 255 - 48) < 3;
        }
    }
    return n ? static_cast<double>(backdrop) / static_cast<double>(n) : 0;
}

TEST_F(PlayingInAWindow, UnderAScriptTheInterstitialOfThePauseIsDrawnAndClosesByItself) {
    const fs::path src(TRUCKGAME_SOURCE_DIR);
    Outcome run = run_command(shell_quoted(src / "tests/run_window_scenario.sh") + " " +
                              shell_quoted(TRUCKGAME_EXE_PATH) + " " +
                              shell_quoted(src / "tests/window_scenarios/pause_test_ad.script") +
                              " " + shell_quoted(dir_));
    if (run.status == kSkipped) GTEST_SKIP() << run.output;
    ASSERT_EQ(run.status, 0) << run.output;

    const gl::Image ad = shot("pause_test_ad.png");
    ASSERT_FALSE(ad.empty());
    EXPECT_GT(backdrop_share(ad), 0.8) << "the test ad covers the screen";
    const gl::testing::Mean corner = gl::testing::mean_colour(ad, ad.width - 100, 20, 80, 80);
    EXPECT_LT(corner.r, 0.3) << "no close button while the countdown runs";
    EXPECT_LT(backdrop_share(shot("pause_after_test_ad.png")), 0.5) << "the ad has gone";
}

TEST_F(PlayingInAWindow, APlayerClosesATestAdWithAClickOnTheXOnceTheCountdownIsOver) {
    TG_REQUIRE_WINDOW(shared);  // the same video driver as the other rendering tests
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World world;
    install_engine(world);
    Options options;
    options.unpaced = true;
    ASSERT_TRUE(player_closes_ads(options));
    sdk::SdkSetup setup;
    setup.settings.ads.placeholders = true;
    setup.settings.ads.auto_close = false;
    sdk::SdkSimulators sdk = install_engine(world, setup);
    std::string error;
    auto mode = WindowMode::open(world, options, dir_, &error);
    ASSERT_TRUE(mode) << error;

    FullScreenAdPtr ad;
    sdk.ads.load(AdFormat::Interstitial, "unit", {}, [&](AdLoadResult r) { ad = r.ad; });
    for (int i = 0; i < 30; ++i) mode->step_frame();
    ASSERT_TRUE(ad);
    int closes = 0;
    ad->closed.add([&] { ++closes; });
    ad->show();
    mode->step_frame();
    Object* close = world.find("TestAdPlaceholders")->find_descendant("Close");
    ASSERT_NE(close, nullptr);
    const Vec2 x_button{static_cast<float>(mode->width() - 80),
                        static_cast<float>(mode->height() - 80)};
    ScriptDriver::Frontend frontend = mode->script_frontend();

    frontend.click(x_button);  // too early: nothing there yet
    for (int i = 0; i < 10; ++i) frontend.step();
    EXPECT_EQ(closes, 0);
    const int countdown_frames =
        static_cast<int>(sdk.ads.settings().ad_duration * world.device().effective_frame_rate());
    for (int i = 0; i < countdown_frames; ++i) frontend.step();
    EXPECT_EQ(closes, 0) << "the ad waits for the player";
    ASSERT_TRUE(close->active_in_hierarchy());
    EXPECT_TRUE(close->get_component<RectTransform>()->screen_rect().contains(x_button));

    frontend.click(x_button);
    for (int i = 0; i < 3; ++i) frontend.step();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(sdk.ads.full_screen_ad_showing());
}

// The autopilot drives in a window (drawn as fast as it can be here) and prints what it prints
// headless; closing the window (SDL turns SIGTERM into the same quit) ends it with exit 0 and
// the preferences saved.
TEST_F(PlayingInAWindow, AutoplayDrivesInTheWindowAsHeadlessUntilTheWindowIsClosed) {
    if (!has_xvfb()) GTEST_SKIP() << "xvfb-run is missing";
    const std::string game = shell_quoted(TRUCKGAME_EXE_PATH);
    const std::string flags = " --autoplay --pref Score=4321 --data-dir ";
    Outcome headless = run_command(game + " --headless" + flags + shell_quoted(dir_ / "headless"));
    ASSERT_EQ(headless.status, 0) << headless.output;

    const fs::path data = dir_ / "window";
    const fs::path pid_file = dir_ / "pid";
    const std::string cmd = "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1280x720x24' sh -c " +
                            shell_quoted(game + " --window --unpaced" + flags + shell_quoted(data) +
                                         " & echo $! > " + shell_quoted(pid_file) + "; wait $!");
    bool closed = false;
    Outcome window = run_command(cmd, [&](const std::string& line) {
        if (closed || line.find("spawn:") == std::string::npos) return;
        pid_t pid = 0;
        std::ifstream(pid_file) >> pid;
        ASSERT_GT(pid, 0);
        closed = ::kill(pid, SIGTERM) == 0;
    });
    ASSERT_TRUE(closed) << window.output;
    EXPECT_EQ(window.status, 0) << window.output;
    EXPECT_EQ(window.output.find("running headless"), std::string::npos) << window.output;

    // Every line up to the spawn is headless's, then the quit.
    std::istringstream lines(window.output);
    std::string line;
    std::size_t matched = 0;
    while (std::getline(lines, line) &&
           line.find("quit before the results panel") == std::string::npos) {
        if (line.rfind("[", 0) != 0 || line.find("s] ") == std::string::npos) continue;
        EXPECT_NE(headless.output.find(line + "\n"), std::string::npos) << line;
        ++matched;
    }
    EXPECT_GE(matched, 3u) << window.output;
    EXPECT_NE(window.output.find("quit before the results panel"), std::string::npos)
        << window.output;

    std::ifstream saved(data / "prefs.json");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("4321"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace tg::app
