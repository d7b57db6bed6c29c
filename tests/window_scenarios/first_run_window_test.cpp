// A new player's first run in a window under Xvfb, by mouse presses from the start-up scene to
// the main menu and through the settings and exit screens: each screen is photographed, and
// each photograph shows its heading drawn as glyphs (white strokes on the card's band, neither
// blank nor a white block). Set TRUCKGAME_SHOT_DIR to keep the pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/window/image_io.h"
#include "window/offscreen_window.h"
#include "window_scenarios/shell_command.h"

namespace tg::gl {
namespace {

namespace fs = std::filesystem;

// The share of nearly white pixels in a band of rows (from the top) across the middle.
double glyph_share(const Image& image, int top, int bottom, int left, int right) {
    long white = 0, n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x, ++n) {
            if (testing::mean_colour(image, x, y, 1, 1).brightness() > 0.85) ++white;
        }
    }
    return n ? static_cast<double>(white) / static_cast<double>(n) : 0;
}

TEST(FirstRunWindow, EveryScreenFromStartUpToTheMainMenuIsDrawnWithItsTexts) {
    const char* keep = std::getenv("TRUCKGAME_SHOT_DIR");
    const fs::path out =
        keep ? fs::path(keep)
             : fs::temp_directory_path() / ("tg-first-run-" + std::to_string(getpid()));
    const fs::path src(TRUCKGAME_SOURCE_DIR);
    const test::Outcome outcome = test::run_command(
        test::shell_quoted(src / "tests/run_window_scenario.sh") + " " +
        test::shell_quoted(TRUCKGAME_EXE_PATH) + " " +
        test::shell_quoted(src / "tests/window_scenarios/first_run_by_mouse.script") + " " +
        test::shell_quoted(out));
    if (outcome.status == 77) GTEST_SKIP() << outcome.output;
    ASSERT_EQ(outcome.status, 0) << outcome.output;

    // Where each screen's heading sits in the 1280 x 720 window (rows from the top).
    struct Shot {
        const char* file;
        int top, bottom;
    };
    const Shot shots[] = {
        {"welcome.png", 318, 362},  {"privacy.png", 215, 260},  {"profile.png", 210, 255},
        {"avatar.png", 210, 255},   {"country.png", 210, 255},  {"main_menu.png", 220, 262},
        {"settings.png", 210, 255}, {"controls.png", 210, 255}, {"exit.png", 265, 305},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        std::string error;
        auto image = read_image((out / shot.file).string(), &error);
        ASSERT_TRUE(image) << error;
        ASSERT_EQ(image->width, 1280);
        const double share = glyph_share(*image, shot.top, shot.bottom, 380, 900);
        EXPECT_GT(share, 0.04) << "no heading drawn";
        EXPECT_LT(share, 0.6) << "a white block, not glyphs";
    }
    if (!keep) fs::remove_all(out);
}

}  // namespace
}  // namespace tg::gl
