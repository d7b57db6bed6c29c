// A save that cannot be written, seen in the window: the notice over the level is drawn (its
// red mark where the card is) until the player clicks its close button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/prefs_file.h"
#include "engine/window/image_io.h"
#include "window/offscreen_window.h"
#include "window_scenarios/shell_command.h"

namespace tg::gl {
namespace {

namespace fs = std::filesystem;

TEST(SaveFailureNotice, IsDrawnOverTheLevelUntilClosed) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    const fs::path work =
        fs::temp_directory_path() / ("tg-save-notice-" + std::to_string(getpid()));
    const fs::path data = work / "data";
    // The save's temporary file cannot be created: every save fails.
    fs::create_directories(data / PrefsFile::kTempFileName);
    const fs::path script =
        fs::path(TRUCKGAME_SOURCE_DIR) / "tests/window_scenarios" / "save_failure_notice.script";
    const test::Outcome outcome =
        test::run_command("cd " + test::shell_quoted(work) +
                          " && SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1280x720x24' " +
                          test::shell_quoted(TRUCKGAME_EXE_PATH) + " --window --data-dir " +
                          test::shell_quoted(data) + " --scene 2 --pref SelectedLevel=0 --script " +
                          test::shell_quoted(script));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("Could not save preferences"), std::string::npos)
        << "printed too, with the log switched off:\n"
        << outcome.output;

    std::string error;
    const auto shown = read_image((work / "save_failure_notice.png").string(), &error);
    const auto closed = read_image((work / "save_failure_notice_closed.png").string(), &error);
    ASSERT_TRUE(shown && closed) << error;
    ASSERT_EQ(shown->width, 1280);
    // The red mark at the card's left, under the top banner; gone once closed.
    const testing::Mean mark = testing::mean_colour(*shown, 374, 178, 6, 12);
    EXPECT_GT(mark.r, 0.7);
    EXPECT_LT(mark.g, 0.45);
    const testing::Mean after = testing::mean_colour(*closed, 374, 178, 6, 12);
    EXPECT_FALSE(after.r > 0.7 && after.g < 0.45);
    fs::remove_all(work);
}

}  // namespace
}  // namespace tg::gl
