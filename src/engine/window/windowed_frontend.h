#pragma once
// The windowed game around a world's frame: the window, the renderer fed from the render and
// UI models, input handed on, and sound (when an audio device exists).
//
//   auto frontend = WindowedFrontend::open(world, options, &error);  // null: stay headless
//   while (!frontend->quit_requested()) {
//       for (const WindowEvent& e : frontend->begin_frame()) { ... background, F12 ... }
//       world.step(real_dt);
//       frontend->end_frame();  // draws, sounds, presents
//   }
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/window/mixer_audio.h"
#include "engine/window/render_model_adapter.h"
#include "engine/window/ui_model_adapter.h"
#include "engine/window/window_backend.h"
#include "engine/window/window_input_bridge.h"

namespace tg {
class World;
}

namespace tg::gl {

class WindowedFrontend {
  public:
    // Opens the window (and the audio device if there is one) for `world`. Images for
    // materials and sprites are looked up in `image_folders` (by default data/ and its
    // sprites/ and textures/ folders).
    static std::unique_ptr<WindowedFrontend> open(
        World& world, const WindowOptions& options, std::string* error,
        std::vector<std::filesystem::path> image_folders = default_image_folders());
    static std::vector<std::filesystem::path> default_image_folders();

    // Before the world's frame: reads the window's events, hands pointer, keys and typing to
    // the world, keeps the UI and render models' screen size at the window's and text input on
    // while an input field is focused. Returns the events for the caller's own use
    // (background and foreground, F12, quit).
    const std::vector<WindowEvent>& begin_frame();
    // After the world's frame: draws the models, saves a requested screenshot of this frame,
    // presents it, brings the sound up to date and waits out the rest of the frame at the
    // device's target frame rate.
    void end_frame();

    // Saves the next drawn frame as a PNG; the result is in last_screenshot_error().
    void request_screenshot(std::string path) { screenshot_path_ = std::move(path); }
    const std::string& last_screenshot_error() const { return screenshot_error_; }

    // Runs on each frame's draw list just before it is drawn (the game's quality setting).
    void set_draw_filter(std::function<void(DrawList&)> filter) {
        draw_filter_ = std::move(filter);
    }

    bool quit_requested() const { return window_->quit_requested(); }
    WindowBackend& window() { return *window_; }
    WindowInputBridge& input() { return bridge_; }
    bool has_sound() const { return static_cast<bool>(audio_); }
    const std::string& sound_error() const { return audio_error_; }

  private:
    WindowedFrontend(World& world, std::unique_ptr<WindowBackend> window,
                     std::vector<std::filesystem::path> image_folders);
    void sync_screen_size();

    World& world_;
    std::unique_ptr<WindowBackend> window_;
    RenderModelAdapter scene_;
    UiModelAdapter ui_;
    WindowInputBridge bridge_;
    std::unique_ptr<MixerAudio> audio_;
    std::string audio_error_;
    DrawList list_;
    std::function<void(DrawList&)> draw_filter_;
    std::optional<std::string> screenshot_path_;
    std::string screenshot_error_;
};

}  // namespace tg::gl
