#pragma once
// One hidden window shared by a test program's rendering tests. Without a display the tests
// use SDL's offscreen driver; where no GL context can be had at all they are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "engine/window/window_backend.h"

namespace tg::gl::testing {

class OffscreenWindow {
  public:
    static WindowBackend* get(std::string* why) {
        static OffscreenWindow instance;
        if (why) *why = instance.error_;
        return instance.window_.get();
    }

  private:
    // The window closes when the test run ends, not among the program's exit handlers: by then
    // the driver's shader compiler may have lost its own statics, while GL work queued on the
    // driver's thread still needs them.
    class CloseAtTheEnd : public ::testing::Environment {
      public:
        explicit CloseAtTheEnd(std::unique_ptr<WindowBackend>* window) : window_(window) {}
        void TearDown() override { window_->reset(); }

      private:
        std::unique_ptr<WindowBackend>* window_;
    };

    OffscreenWindow() {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions options;
        options.width = 320;
        options.height = 180;
        options.hidden = true;
        options.vsync = false;
        options.controllers = false;
        window_ = WindowBackend::open(options, &error_);
        ::testing::AddGlobalTestEnvironment(new CloseAtTheEnd(&window_));
        if (window_)
            std::cerr << "rendering tests on " << window_->context().version << " ("
                      << window_->context().renderer << ")\n";
    }
    std::unique_ptr<WindowBackend> window_;
    std::string error_;
};

struct Mean {
    double r = 0, g = 0, b = 0;
    double brightness() const { return (r + g + b) / 3; }
};

// The mean colour (0..1) of a pixel rect of an image.
inline Mean mean_colour(const Image& image, int x0, int y0, int w, int h) {
    Mean m;
    long count = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint8_t* p =
                &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++count;
        }
    if (count) {
        m.r /= 255.0 * count;
        m.g /= 255.0 * count;
        m.b /= 255.0 * count;
    }
    return m;
}

// Saves a test's picture when TRUCKGAME_SHOT_DIR names a folder, to look at by eye.
inline void keep_picture(const WindowBackend& window, const std::string& name) {
    if (const char* dir = std::getenv("TRUCKGAME_SHOT_DIR")) {
        std::string error;
        EXPECT_TRUE(window.screenshot(std::string(dir) + "/" + name + ".png", &error)) << error;
    }
}

}  // namespace tg::gl::testing

#define TG_REQUIRE_WINDOW(var)                                                              \
    std::string why_no_window;                                                              \
    ::tg::gl::WindowBackend* var = ::tg::gl::testing::OffscreenWindow::get(&why_no_window); \
    if (!var) GTEST_SKIP() << "no OpenGL context for rendering tests: " << why_no_window
