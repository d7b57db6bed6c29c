#pragma once
// Runs a scenario script against a booted world: advances frames, presses buttons through the
// UI's own hit-testing, and checks expectations. The first expectation that does not hold stops
// the run with "FILE:LINE: expected ..., got ...". Headless by default; a window hands the
// driver its own frame step (each frame drawn) and its own click (a mouse press at the spot).
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/script_parser.h"
#include "platform/world.h"

namespace tg::app {

// An object found by a path, or why none was.
struct PathMatch {
    Object* object = nullptr;
    std::string error;  // names the candidates when the path is missing or ambiguous
};
PathMatch resolve_path(World& world, std::string_view path);
// Names from the top-level object down, joined by '/'.
std::string path_of(const Object& object);

class ScriptDriver {
  public:
    enum Result : int { kPassed = 0, kFailed = 1, kBadScript = 2 };

    // How a frame is run and how a press at a screen point (pixels, y up) is made.
    struct Frontend {
        std::function<void()> step;
        std::function<void(Vec2 screen)> click;
    };

    ScriptDriver(World& world, std::ostream& out, std::ostream& err);
    // Replaces the headless frame step and click; an empty function keeps the headless one.
    void set_frontend(Frontend frontend) { frontend_ = std::move(frontend); }
    // `--frames N`: the script runs at most N frames; reaching the cap fails the run.
    void set_frame_cap(std::optional<int> frames) { frame_cap_ = frames; }
    Result run(const Script& script);

  private:
    struct Failure {
        std::string message;  // after "FILE:LINE: "
        Result result = kFailed;
    };
    // Each returns a failure, or nothing when the command did what it should.
    std::optional<Failure> execute(const Command& c);
    void step();
    bool stopped() const;
    void click(Vec2 screen);
    std::optional<Failure> frames(int n);
    std::optional<Failure> wait(double seconds);
    std::optional<Failure> wait_until_active(const Command& c);
    std::optional<Failure> wait_until_ads_idle(const Command& c);
    std::optional<Failure> press(const Command& c);
    std::optional<Failure> type(const Command& c);
    std::optional<Failure> drag(const Command& c);
    std::optional<Failure> expect_pref(const Command& c);
    std::optional<Failure> expect_active(const Command& c);
    std::optional<Failure> expect_text(const Command& c);
    std::optional<Failure> expect_sprite(const Command& c);
    std::optional<Failure> expect_sound(const Command& c);
    std::optional<Failure> expect_log(const Command& c);
    std::optional<Failure> expect_ad(const Command& c);
    std::optional<Failure> hook_result(std::string_view command,
                                       const std::optional<std::string>& error);
    std::optional<Failure> unavailable(std::string_view command);
    // The object at PATH, or a failure naming the candidates.
    Object* find(const std::string& path, std::optional<Failure>& failure);
    // Why a press at the object's centre would not reach it, or empty.
    std::string unreachable(Object& target, bool needs_click);
    std::vector<std::string> started_sounds();
    void dump(const std::string& what);

    World& world_;
    std::ostream& out_;
    std::ostream& err_;
    std::size_t sounds_seen_ = 0;
    std::size_t ads_seen_ = 0;
    Frontend frontend_;
    std::optional<int> frame_cap_;
    long long frames_run_ = 0;
    bool capped_ = false;
};

}  // namespace tg::app
