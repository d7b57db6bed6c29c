// The windowed game's own handling of the window: when a window is wanted, what its events do
// (focus to the ad SDK's app-state notifier, F12, quit), and how the executable answers when
// no window can be opened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window_mode.h"
#include "engine/install.h"
#include "engine/window/image_io.h"
#include "window/offscreen_window.h"

namespace tg::app {
namespace {

namespace fs = std::filesystem;

TEST(WindowChoice, WindowWhenAskedOrWhenADisplayExistsUnlessHeadless) {
    struct Case {
        bool window, headless, display, expected;
    };
    const Case cases[] = {
        {false, false, true, true},
        {false, false, false, false},
        {true, false, false, true},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        Options options;
        options.window = c.window;
        options.headless = c.headless;
        EXPECT_EQ(wants_window(options, c.display), c.expected)
            << c.window << c.headless << c.display;
    }
}

gl::WindowEvent event(gl::WindowEventType type, std::string scancode = {}) {
    gl::WindowEvent e;
    e.type = type;
    e.scancode = std::move(scancode);
    return e;
}

TEST(WindowMode, FocusGoesToTheAppStateNotifierAndF12SavesTheFrame) {
    TG_REQUIRE_WINDOW(shared);  // the same video driver as the other rendering tests
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path dir = fs::temp_directory_path() / ("tg-window-mode-" + std::to_string(getpid()));
    World world;
    sdk::SdkSimulators sdk = install_engine(world);
    std::vector<AppState> states;
    sdk.ads.app_state_changed.add([&](AppState s) { states.push_back(s); });
    std::string error;
    auto mode = WindowMode::open(world, Options{}, dir, &error);
    ASSERT_TRUE(mode) << error;

    mode->handle(event(gl::WindowEventType::background));
    mode->frame(0.02);
    mode->handle(event(gl::WindowEventType::foreground));
    mode->frame(0.02);
    mode->frame(0.02);
    EXPECT_EQ(states, (std::vector<AppState>{AppState::Background, AppState::Foreground}));

    mode->handle(event(gl::WindowEventType::key_down, "F12"));
    mode->frame(0.02);
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    auto image = gl::read_image(shots[0].string(), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, mode->width());
    EXPECT_EQ(image->height, mode->height());

    EXPECT_FALSE(world.device().quit_requested());
    mode->handle(event(gl::WindowEventType::quit));
    EXPECT_TRUE(world.device().quit_requested());
    fs::remove_all(dir);
}

// Runs the game for two frames with `env` in front (a display or none); its status and output.
std::pair<int, std::string> run_game(const std::string& env, const std::string& flags) {
    const fs::path data = fs::temp_directory_path() / ("tg-no-window-" + std::to_string(getpid()));
    const std::string cmd = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + env + " " +
                            std::string(TRUCKGAME_EXE_PATH) + " --data-dir " + data.string() +
                            " --frames 2 " + flags + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return {-1, ""};
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    fs::remove_all(data);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(WindowMode, WithoutAVisibleWindowWindowIsAnErrorAndOtherwiseTheGameRunsHeadless) {
    // No display: SDL would fall back to its offscreen driver, which shows nothing.
    auto [status, output] = run_game("-u DISPLAY", "--window");
    EXPECT_EQ(status, 3) << output;
    EXPECT_NE(output.find("truckgame: --window: no window could be opened: no display"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("scene 0"), std::string::npos) << "the game did not start";

    // A display that does not answer.
    std::tie(status, output) = run_game("DISPLAY=:4242", "");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("truckgame: no window (no display"), std::string::npos) << output;
    EXPECT_NE(output.find("stopped after 2 frames"), std::string::npos) << output;
}

}  // namespace
}  // namespace tg::app
