// One windowed frame of a world: models drawn, screenshot saved, screen sizes kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/install.h"
#include "engine/window/windowed_frontend.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "window/offscreen_window.h"

namespace tg::gl {
namespace {

// Opens a hidden 200 x 120 window on a world, draws one frame of a red box and reads the saved
// screenshot back to check its centre. A frame runs from begin_frame() through the world's step to
// end_frame(), with the screenshot requested in between and its result read afterwards. A second
// frame asks for a path that cannot be written and expects an error text instead of a crash.
TEST(WindowedFrontend, DrawsAWorldFrameAndSavesItsScreenshot) {
    TG_REQUIRE_WINDOW(shared);  // the same video driver as the other rendering tests
    // Has to come before the window opens. The final 0 keeps a driver already set in the
    // environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World world;
    install_engine(world);
    WindowOptions options;
    options.width = 200;
    options.height = 120;
    options.hidden = true;
    options.vsync = false;
    options.controllers = false;
    std::string error;
    auto frontend = WindowedFrontend::open(world, options, &error);
    ASSERT_TRUE(frontend) << error;
    EXPECT_EQ(UiSystem::of(world).screen_size(), (Vec2{200, 120}));
    EXPECT_EQ(RenderSystem::of(world).screen_size(), (Vec2{200, 120}));

    Object& eye = world.create_object("Camera");
    eye.transform().set_position({0, 0, -5});
    eye.add_component<Camera>();
    auto& box = world.create_object("Box").add_component<MeshRenderer>();
    auto paint = std::make_shared<Material>("Paint");
    paint->color = {1, 0, 0, 1};
    // The scene has no light, so the material must show its own colour for the red check to hold.
    paint->unlit = true;
    box.set_material(paint);

    const auto dir = std::filesystem::temp_directory_path();
    // The process number keeps test runs side by side from writing the same file.
    const std::string shot = (dir / ("frontend-" + std::to_string(getpid()) + ".png")).string();
    frontend->begin_frame();
    world.step();
    frontend->request_screenshot(shot);
    frontend->end_frame();
    EXPECT_EQ(frontend->last_screenshot_error(), "");
    auto image = read_image(shot, &error);
    ASSERT_TRUE(image) << error;
    std::filesystem::remove(shot);
    EXPECT_EQ(image->width, 200);
    // Row 60, column 100, four bytes a pixel: (60 * 200 + 100) * 4 = 48400.
    const std::uint8_t* centre = &image->rgba[static_cast<std::size_t>((60 * 200 + 100) * 4)];
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 40);

    // A screenshot that cannot be written is one clear error, and the game goes on.
    frontend->begin_frame();
    world.step();
    frontend->request_screenshot("/nonexistent-folder/shot.png");
    frontend->end_frame();
    EXPECT_NE(frontend->last_screenshot_error().find("/nonexistent-folder/shot.png"),
              std::string::npos);
}

}  // namespace
}  // namespace tg::gl
