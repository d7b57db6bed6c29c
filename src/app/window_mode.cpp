/*
 * Runs the world inside a window and measures how fast it goes. WindowMode::open creates the
 * window frontend, hangs a screenshot function on the world's script hooks and installs a filter
 * that adapts draw lists to the graphics level. After that run, step_frame and screenshot all go
 * through frame(), which takes the window's events, steps the world and draws it. With statistics
 * on, FrameStats is fed at the start of a frame with the previous frame's duration and at the end
 * with the renderer's counts. The world is only borrowed, so it must outlive the WindowMode.
 */
#include "app/window_mode.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "app/browser_loop.h"
#include "app/graphics_quality.h"
#include "engine/sdk/install.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::app {

namespace {

using Clock = std::chrono::steady_clock;

// A variable that is present but empty counts as unset.
bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// The vector is a copy, sorted here, so the caller's times stay in frame order. The index is cut
// down to a whole number: with 300 times, 0.9 gives 269.1 and so element 269, and 1.0 gives
// element 299, the maximum. An empty vector would make size() - 1 wrap around; summary_of returns
// before that can happen.
double percentile(std::vector<double> sorted, double fraction) {
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

// "truckgame-20261223-095524-1.png": when it was taken, and the how-manieth of this run.
std::string screenshot_name(int number) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 15 characters and a terminating null.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return "truckgame-" + std::string(stamp) + "-" + std::to_string(number) + ".png";
}

}  // namespace

bool display_available() {
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool wants_window(const Options& options, bool display) {
    // Tested first, so `window` wins when `headless` is set as well.
    if (options.window) return true;
    return !options.headless && display;
}

bool player_closes_ads(const Options& options) {
    return !options.script && !options.autoplay;
}

// ---- FrameStats ---------------------------------------------------------------------------

void FrameStats::record(double seconds) {
    // frame() passes the previous frame's time, so the 30th skipped call comes at the start of
    // frame 31. That frame's draw calls are the first to be kept, and its time follows as the
    // first kept one at the start of frame 32.
    if (skipped_ < kWarmUpFrames) {
        ++skipped_;
        return;
    }
    all_.push_back(seconds);
    interval_.push_back(seconds);
}

void FrameStats::record_draw_calls(int calls, int triangles, int shadow_triangles, int occluded) {
    // Only record() advances skipped_; testing it here keeps the counts and the times on the same
    // frames.
    if (skipped_ < kWarmUpFrames) return;
    // Negative means no reading yet. Taking the first one here leaves the warm-up's CPU time out
    // of the first interval.
    if (interval_cpu_start_ < 0) interval_cpu_start_ = process_cpu_seconds();
    interval_draw_calls_.push_back(calls);
    interval_triangles_.push_back(triangles);
    interval_shadow_triangles_.push_back(shadow_triangles);
    interval_occluded_.push_back(occluded);
}

std::string FrameStats::take_interval() {
    std::string text = summary_of(interval_);
    // The four count vectors grow together in record_draw_calls, so this one check also covers the
    // medians and the division by calls.size() below.
    if (!interval_draw_calls_.empty()) {
        std::vector<int>& calls = interval_draw_calls_;
        // Puts only the middle value in its place, which is less work than a full sort: of 300
        // counts, the one at index 150. The rest end up shuffled, which does not matter because
        // the vector is cleared below.
        std::nth_element(calls.begin(), calls.begin() + calls.size() / 2, calls.end());
        text += "; draw calls " + std::to_string(calls[calls.size() / 2]) + " per frame";
        auto median = [](std::vector<int>& v) {
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2),
                             v.end());
            return std::to_string(v[v.size() / 2]);
        };
        text += "; triangles " + median(interval_triangles_) + " and shadow triangles " +
                median(interval_shadow_triangles_) + " per frame";
        text += "; hidden by buildings " + median(interval_occluded_) + " per frame";
        const double cpu = process_cpu_seconds();
        char per_frame[64];
        // For example, 2.4 CPU seconds over 300 frames print as 8.00 ms. The time is summed over
        // threads, so it can exceed the frame time.
        std::snprintf(per_frame, sizeof per_frame, "; CPU %.2f ms per frame",
                      (cpu - interval_cpu_start_) * 1000 / static_cast<double>(calls.size()));
        text += per_frame;
        // The next interval starts from this same reading, so no CPU time falls between the two.
        interval_cpu_start_ = cpu;
    }
    interval_.clear();
    interval_draw_calls_.clear();
    interval_triangles_.clear();
    interval_shadow_triangles_.clear();
    interval_occluded_.clear();
    return text;
}

std::string FrameStats::summary_of(const std::vector<double>& times) {
    // A run that ended within the warm-up has no times, and percentile needs at least one.
    if (times.empty()) return "frame time: too few frames to tell";
    auto ms = [](double s) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f ms", s * 1000);
        return std::string(text);
    };
    std::ostringstream out;
    out << "frame time: median " << ms(percentile(times, 0.5)) << ", 90th percentile "
        << ms(percentile(times, 0.9)) << ", max " << ms(percentile(times, 1.0)) << " over "
        << times.size() << " frames";
    return out.str();
}

// Adds user and system time; 3 seconds and 250000 microseconds make 3.25.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// This is a high-water mark: it does not fall when memory is released.
double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// ---- WindowMode ---------------------------------------------------------------------------

std::unique_ptr<WindowMode> WindowMode::open(World& world, const Options& options,
                                             std::filesystem::path screenshot_dir,
                                             std::string* error) {
    gl::WindowOptions window;
    window.fullscreen = options.fullscreen;
    window.paced = !options.unpaced;
    auto frontend = gl::WindowedFrontend::open(world, window, error);
    if (!frontend) return nullptr;
    frontend->window().renderer().set_occlusion_culling(!options.no_occlusion);
    std::unique_ptr<WindowMode> mode(
        new WindowMode(world, std::move(frontend), std::move(screenshot_dir)));
    mode->stats_on_ = options.stats;
    WindowMode* self = mode.get();
    // The hook holds a raw pointer, which stays valid when the unique_ptr is moved to the caller,
    // and the destructor takes the hook away again.
    ScriptHooks::of(world).screenshot = [self](const std::string& file) {
        return self->screenshot(file);
    };
    World* w = &world;
    // A page under software WebGL already draws a small canvas, and draws less (see
    // lighten_software_page); a native window under a software renderer draws a smaller 3D
    // view instead, its UI staying sharp, and redraws the mirrors and the minimap every other
    // frame.
    const bool page_software = page_draws_in_software();
    // The two kinds of software drawing exclude each other, so at most one of the two reductions
    // at the end of the filter applies.
    const bool scaled_view = !page_software && self->frontend_->window().context().software();
    gl::Renderer* renderer = &self->frontend_->window().renderer();
    TargetPicture picture_of = [renderer](gl::RenderTargetId target) {
        return renderer->render_target_texture(target);
    };
    // The filter outlives this call, so it captures copies and pointers, not references to locals.
    // The level is looked up from the preferences on every call, so a changed setting takes effect
    // without reopening the window.
    self->frontend_->set_draw_filter(
        [w, page_software, scaled_view, picture_of](gl::DrawList& list) {
            const GraphicsLevel level = graphics_level_to_draw(w->prefs(), page_software);
            apply_graphics_level(level, list, scaled_view, picture_of);
            const std::int64_t frame = w->time().frame_count();
            if (page_software) lighten_software_page(level, list, frame);
            if (scaled_view) thin_picture_cameras(list, frame);
        });
    return mode;
}

WindowMode::WindowMode(World& world, std::unique_ptr<gl::WindowedFrontend> frontend,
                       std::filesystem::path screenshot_dir)
    : world_(world),
      frontend_(std::move(frontend)),
      screenshot_dir_(std::move(screenshot_dir)),
      hud_keys_(world),
      focus_(world) {}

WindowMode::~WindowMode() {
    // Otherwise the hook set in open would still point at this object after its destruction.
    ScriptHooks::of(world_).screenshot = nullptr;
}

// The order matters: events are handled before the step so that it sees this frame's input, and
// the focus is refreshed after the step so that it works on the UI the step left behind.
void WindowMode::frame(double real_dt) {
    const Clock::time_point started = Clock::now();
    // The first frame has no earlier start to measure from, so it records nothing.
    if (stats_on_ && last_frame_start_) {
        stats_.record(std::chrono::duration<double>(started - *last_frame_start_).count());
        if (stats_.interval_full()) {
            std::printf("[frame %lld] %s\n", static_cast<long long>(world_.time().frame_count()),
                        stats_.take_interval().c_str());
            std::fflush(stdout);
        }
    }
    last_frame_start_ = started;
    for (const gl::WindowEvent& e : frontend_->begin_frame()) handle(e);
    world_.step(real_dt);
    focus_.refresh();
    frontend_->end_frame();
    if (stats_on_) {
        const gl::RenderStats& drawn = frontend_->window().renderer().stats();
        stats_.record_draw_calls(drawn.draw_calls, drawn.triangles, drawn.shadow_triangles,
                                 drawn.meshes_occluded);
    }
    // F12 sets this among the events at the top of the call, but the outcome is known only once
    // end_frame has run.
    if (player_screenshot_) report_player_screenshot();
}

// The step does not depend on the clock: at 60 frames a second the world advances 1/60 s however
// long the drawing takes.
void WindowMode::step_frame() {
    frame(1.0 / world_.device().effective_frame_rate());
}

void WindowMode::run(std::optional<int> frames) {
    // Nothing has been measured yet, so the first frame gets the nominal time; each later one gets
    // the measured length of the one before it.
    double dt = 1.0 / world_.device().effective_frame_rate();
    Clock::time_point previous = Clock::now();
    for (int n = 0; !frames || n < *frames; ++n) {
        // Checked between frames, so a quit raised during a frame lets that frame finish.
        if (world_.device().quit_requested()) break;
        frame(dt);
        const Clock::time_point now = Clock::now();
        dt = std::chrono::duration<double>(now - previous).count();
        previous = now;
    }
}

void WindowMode::handle(const gl::WindowEvent& e) {
    switch (e.type) {
        case gl::WindowEventType::quit:
            world_.device().quit();
            break;
        case gl::WindowEventType::background:
            sdk::report_app_state(world_, AppState::Background);
            break;
        case gl::WindowEventType::foreground:
            sdk::report_app_state(world_, AppState::Foreground);
            break;
        case gl::WindowEventType::key_down:
            // A held key acts once, F12 included.
            if (e.repeat) break;
            // F12 works even while a text field has the focus. With a focused field the || stops
            // before hud_keys_.press, so typing does not press HUD buttons; otherwise the HUD is
            // asked first and focus_ gets only the keys it turns down.
            if (e.scancode == "F12") {
                save_screenshot_for_player();
            } else if (UiSystem::of(world_).focused_field() || !hud_keys_.press(e.scancode)) {
                focus_.key(e.scancode);
            }
            break;
        case gl::WindowEventType::controller_button_down:
            focus_.controller_button(e.control);
            break;
        default:
            break;
    }
}

// Both functions hold `this`, so the WindowMode must outlive whoever keeps them.
ScriptDriver::Frontend WindowMode::script_frontend() {
    return {[this] { step_frame(); }, [this](Vec2 screen) { click_at(screen); }};
}

// The mouse moves to the spot and clicks, as the window would report it: pixels from the top.
void WindowMode::click_at(Vec2 screen) {
    // Script positions count up from the bottom, window events down from the top: in a window 720
    // high, y = 100 becomes 620.
    const Vec2 at{screen.x, static_cast<float>(height()) - screen.y};
    // The move comes first so that the pointer is at the spot before the button goes down. The
    // batch goes straight to the frontend's input and does not pass through handle().
    std::vector<gl::WindowEvent> events(3);
    events[0].type = gl::WindowEventType::pointer_move;
    events[1].type = gl::WindowEventType::pointer_down;
    events[2].type = gl::WindowEventType::pointer_up;
    for (gl::WindowEvent& e : events) {
        e.position = at;
        e.button = 1;
    }
    frontend_->input().handle(events, height());
}

// The request is met by the next drawn frame, so one is drawn right here. Each call therefore also
// moves the world on by one device frame.
HookError WindowMode::screenshot(const std::string& path) {
    frontend_->request_screenshot(path);
    step_frame();
    if (!frontend_->last_screenshot_error().empty()) return frontend_->last_screenshot_error();
    return std::nullopt;
}

void WindowMode::save_screenshot_for_player() {
    // The error_code form reports a failure instead of throwing, and an existing directory is no
    // failure. On an error player_screenshot_ is left alone, so this key press leads to no report
    // from frame().
    std::error_code ec;
    std::filesystem::create_directories(screenshot_dir_, ec);
    if (ec) {
        world_.log().error("cannot save a screenshot in " + screenshot_dir_.string() + ": " +
                           ec.message());
        return;
    }
    // The counter keeps two pictures taken within the same second apart: their names end in -1 and
    // -2.
    player_screenshot_ = (screenshot_dir_ / screenshot_name(++screenshots_taken_)).string();
    frontend_->request_screenshot(*player_screenshot_);
}

// Needs player_screenshot_ to be set, which frame() checks; clearing it at the end makes a request
// reported only once.
void WindowMode::report_player_screenshot() {
    const std::string& error = frontend_->last_screenshot_error();
    if (error.empty()) {
        std::printf("screenshot saved: %s\n", player_screenshot_->c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "truckgame: %s\n", error.c_str());
    }
    player_screenshot_.reset();
}

}  // namespace tg::app
