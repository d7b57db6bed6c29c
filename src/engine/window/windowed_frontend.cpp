/*
 * Ties a window, its renderer adapters, input bridge and sound to one World. open() builds the
 * whole set, and after that each frame runs begin_frame(), the world's step and end_frame() in
 * that order. Input goes from the window through bridge_ into the world; the picture comes back
 * through scene_ and ui_ into the shared list_, which the window draws.
 */
#include "engine/window/windowed_frontend.h"
#include "platform/data_dir.h"

#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::gl {

std::vector<std::filesystem::path> WindowedFrontend::default_image_folders() {
    const std::filesystem::path data = tg::data_dir();
    return {data, data / "sprites", data / "textures"};
}

std::unique_ptr<WindowedFrontend> WindowedFrontend::open(
    World& world, const WindowOptions& options, std::string* error,
    std::vector<std::filesystem::path> image_folders) {
    auto window = WindowBackend::open(options, error);
    // Without a window there is no frontend, but a failure to open audio below only logs a warning
    // and leaves audio_ null.
    if (!window) return nullptr;
    std::unique_ptr<WindowedFrontend> frontend(
        new WindowedFrontend(world, std::move(window), std::move(image_folders)));
    frontend->audio_ = MixerAudio::open(tg::data_dir() / "audio", &frontend->audio_error_);
    if (!frontend->audio_) world.log().warning("no sound: " + frontend->audio_error_);
    frontend->sync_screen_size();
    return frontend;
}

WindowedFrontend::WindowedFrontend(World& world, std::unique_ptr<WindowBackend> window,
                                   std::vector<std::filesystem::path> image_folders)
    : world_(world),
      window_(std::move(window)),
      scene_(window_->renderer(), std::move(image_folders)),
      ui_(window_->renderer(), scene_),
      bridge_(world) {}

void WindowedFrontend::sync_screen_size() {
    const Vec2 size{static_cast<float>(window_->width()), static_cast<float>(window_->height())};
    if (UiSystem::of(world_).screen_size() != size) UiSystem::of(world_).set_screen_size(size);
    if (RenderSystem::of(world_).screen_size() != size)
        RenderSystem::of(world_).set_screen_size(size);
}

const std::vector<WindowEvent>& WindowedFrontend::begin_frame() {
    const auto& events = window_->poll_events();
    // Runs before the events are handed on, so pointer positions and the models' screen size
    // describe the same window.
    sync_screen_size();
    bridge_.handle(events, window_->height());
    window_->set_text_input(UiSystem::of(world_).focused_field() != nullptr);
    return events;
}

void WindowedFrontend::end_frame() {
    const auto now = static_cast<float>(world_.time().real_time());
    scene_.fill(world_, list_, now);
    ui_.fill(world_, list_, window_->width(), window_->height(), now);
    if (draw_filter_) draw_filter_(list_);
    window_->draw(list_);
    // Taken between drawing and presenting, so it shows this frame. The request is cleared even on
    // failure and is not retried.
    if (screenshot_path_) {
        screenshot_error_.clear();
        if (!window_->screenshot(*screenshot_path_, &screenshot_error_))
            world_.log().error(screenshot_error_);
        screenshot_path_.reset();
    }
    window_->present();
    if (audio_) audio_->update(world_);
    // Vsync paces to the display; the game's target frame rate may ask for less (30 on
    // phones), and some displays (Xvfb) do not pace at all.
    window_->pace(world_.device().effective_frame_rate());
}

}  // namespace tg::gl
