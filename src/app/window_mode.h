#pragma once
// The game in a window: whether to open one, and the frames around the world that draw it,
// hand the window's input on and pass along what the window reports: F12 saves a screenshot,
// focus and minimising go to the ad SDK's app-state notifier as background and foreground, and
// the HUD keys press the driving HUD's buttons.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hud_keys.h"
#include "app/menu_focus.h"
#include "app/options.h"
#include "app/script_driver.h"
#include "engine/window/windowed_frontend.h"
#include "platform/script_hooks.h"

namespace tg::app {

// A display to open a window on: DISPLAY or WAYLAND_DISPLAY is set.
bool display_available();
// --window always wants one, --headless never, otherwise a window when a display exists.
bool wants_window(const Options& options, bool display);
// A person at the window closes test ads; under a script or the autopilot they close by
// themselves, or the run would wait on them.
bool player_closes_ads(const Options& options);

// Frame times of a windowed run, for --stats: from the start of one frame to the start of the
// next, as the player sees them.
class FrameStats {
  public:
    // The first frames load shaders, meshes and textures; they are left out.
    static constexpr int kWarmUpFrames = 30;
    // Reported as they pass, so that one part of a run can be told from another.
    static constexpr std::size_t kIntervalFrames = 300;

    void record(double seconds);
    // The draw calls the renderer made for a frame, the triangles it drew (the views' and the
    // shadow pass's) and the meshes the buildings hid, reported with each interval.
    void record_draw_calls(int calls, int triangles = 0, int shadow_triangles = 0,
                           int occluded = 0);
    std::size_t count() const { return all_.size(); }
    bool interval_full() const { return interval_.size() >= kIntervalFrames; }
    // The summary of the frames since the last interval taken (with the median of their draw
    // calls and the CPU time the process spent per frame, which a busy machine changes less
    // than the frame time), and a new interval begun.
    std::string take_interval();
    // "frame time: median ... ms, 90th percentile ... ms, max ... ms over N frames".
    std::string summary() const { return summary_of(all_); }

  private:
    static std::string summary_of(const std::vector<double>& times);

    int skipped_ = 0;
    std::vector<double> all_;
    std::vector<double> interval_;
    std::vector<int> interval_draw_calls_;
    std::vector<int> interval_triangles_, interval_shadow_triangles_, interval_occluded_;
    double interval_cpu_start_ = -1;  // the process's CPU seconds when the interval began
};

// Peak resident memory of this process in MB.
double peak_memory_mb();
// CPU seconds this process has used, on all its threads (the software renderer's included).
double process_cpu_seconds();

class WindowMode {
  public:
    // Opens the window for a world whose systems are installed and whose scenes are not built
    // yet; null with the reason when no window can be opened. F12 saves screenshots into
    // `screenshot_dir`. With --stats each interval of frames prints its frame times.
    static std::unique_ptr<WindowMode> open(World& world, const Options& options,
                                            std::filesystem::path screenshot_dir,
                                            std::string* error);
    ~WindowMode();
    WindowMode(const WindowMode&) = delete;
    WindowMode& operator=(const WindowMode&) = delete;

    // One drawn frame of `real_dt` seconds.
    void frame(double real_dt);
    // One drawn frame of the device's frame time, as a headless frame is: scripts and the
    // autopilot play the same in a window as headless, only drawn.
    void step_frame();
    // Frames at the pace of real time until the window is closed or the game quits, or until
    // `frames` have run.
    void run(std::optional<int> frames);
    // The script driver's frames (each of them drawn, at the device's frame rate) and its
    // presses (a mouse click at the spot, through the window's input).
    ScriptDriver::Frontend script_frontend();
    // Saves the next drawn frame as a PNG; empty when it was written, else why not.
    HookError screenshot(const std::string& path);
    // What the game does with one of the window's events, beyond the input handed to the world:
    // quit, background and foreground, F12 and the HUD keys.
    void handle(const gl::WindowEvent& e);

    const FrameStats& stats() const { return stats_; }
    int width() { return frontend_->window().width(); }
    int height() { return frontend_->window().height(); }

  private:
    WindowMode(World& world, std::unique_ptr<gl::WindowedFrontend> frontend,
               std::filesystem::path screenshot_dir);
    void click_at(Vec2 screen);
    void save_screenshot_for_player();
    void report_player_screenshot();

    World& world_;
    std::unique_ptr<gl::WindowedFrontend> frontend_;
    std::filesystem::path screenshot_dir_;
    HudKeys hud_keys_;
    MenuFocus focus_;
    FrameStats stats_;
    bool stats_on_ = false;  // --stats: frame times kept and printed
    std::optional<std::chrono::steady_clock::time_point> last_frame_start_;
    int screenshots_taken_ = 0;
    std::optional<std::string> player_screenshot_;  // F12's, saved at the end of this frame
};

}  // namespace tg::app
