// The driving HUD drawn in a window: the level's instruction is there in the text's own
// rectangle, as glyphs on the panel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "content/gameplay/gameplay_hud.h"
#include "content/shared/ui_builders.h"
#include "engine/install.h"
#include "engine/window/windowed_frontend.h"
#include "level/gameplay_hud.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "window/offscreen_window.h"

namespace tg::gl {
namespace {

struct Coverage {
    double bright = 0;  // share of pixels nearly white (glyphs)
    double dark = 0;    // share of pixels as dark as the panel
};

// What covers a rectangle of the screen (y up, as the UI toolkit's) in an image (rows down).
Coverage coverage(const Image& image, tg::Rect r) {
    Coverage c;
    long n = 0;
    const int top = image.height - static_cast<int>(r.y_max());
    for (int y = std::max(top, 0); y < std::min(top + static_cast<int>(r.height), image.height);
         ++y) {
        for (int x = std::max(static_cast<int>(r.x), 0);
             x < std::min(static_cast<int>(r.x_max()), image.width); ++x) {
            const testing::Mean m = testing::mean_colour(image, x, y, 1, 1);
            c.bright += m.brightness() > 0.8;
            c.dark += m.brightness() < 0.2;
            ++n;
        }
    }
    if (n) {
        c.bright /= static_cast<double>(n);
        c.dark /= static_cast<double>(n);
    }
    return c;
}

TEST(WindowedHud, TheInstructionTextIsDrawnInItsRectangle) {
    TG_REQUIRE_WINDOW(shared);  // the same video driver as the other rendering tests
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World world;
    install_engine(world);
    WindowOptions options;
    options.hidden = true;
    options.vsync = false;
    options.controllers = false;
    std::string error;
    auto frontend = WindowedFrontend::open(world, options, &error);
    ASSERT_TRUE(frontend) << error;

    auto data = std::make_shared<GamePlayDataHolder>();
    data->LevelDataObject.resize(1);
    data->LevelDataObject[0].Statement = "Drive to the trailer and pick it up.";
    CustomGamePlayCanvas* hud = nullptr;
    {
        World::BuildScope scope(world);
        Object& canvas = content::make_canvas(world, "Canvas");
        hud = &content::build_gameplay_hud(
            world, content::make_stretched(world, "GamePlayCanvas", canvas), data);
    }
    const std::string shot =
        (std::filesystem::temp_directory_path() / ("hud-text-" + std::to_string(getpid()) + ".png"))
            .string();
    auto draw = [&] {
        frontend->begin_frame();
        world.step();
        frontend->request_screenshot(shot);
        frontend->end_frame();
        auto image = read_image(shot, &error);
        std::filesystem::remove(shot);
        return image;
    };

    Text& statement = *hud->InstructionPanelStatement;
    ASSERT_TRUE(statement.object().active_in_hierarchy());
    auto with_text = draw();
    ASSERT_TRUE(with_text) << error;
    const Coverage shown = coverage(*with_text, statement.screen_rect());
    EXPECT_GT(shown.dark, 0.5) << "the panel behind the text";
    EXPECT_GT(shown.bright, 0.01) << "the glyphs";
    EXPECT_LT(shown.bright, 0.4);

    statement.set_text("");
    auto without = draw();
    ASSERT_TRUE(without) << error;
    EXPECT_LT(coverage(*without, statement.screen_rect()).bright, 0.001);
}

}  // namespace
}  // namespace tg::gl
