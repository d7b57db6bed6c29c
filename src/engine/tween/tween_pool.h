#pragma once
// The tween engine's storage: a pool of tweeners with stable addresses (a deque that only
// grows), a free list, and the creation-ordered list of running tweens. Slots carry a
// generation so that a handle to a finished tween reads as nothing. The running list holds
// the tweeners' addresses, and each tweener keeps what every frame reads at its front, so a
// frame walks one flat list and touches few cache lines per tween.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace tg::detail {

struct Tweener {
    // Read every frame.
    std::uint32_t generation = 1;
    bool in_use = false;
    bool started = false;
    bool ignore_time_scale = false;
    bool snapping = false;
    Ease ease = Ease::OutQuad;
    LoopType loop_type = LoopType::Restart;
    int loops = 1;  // < 0: forever
    std::int64_t created_frame = 0;
    float time_scale = 1;
    float delay = 0;
    float delay_elapsed = 0;
    float elapsed = 0;
    float start[4] = {0, 0, 0, 0};
    float change[4] = {0, 0, 0, 0};  // shortest-way rotations: start * (axis, 0)
    float arc_angle = 0;             // shortest-way rotations: the whole turn, radians

    TweenSpec spec;

    // Read when a tween is made, started or ended.
    std::uint32_t slot = 0;
    bool relative = false;
    bool has_from = false;
    float from[4] = {0, 0, 0, 0};
    std::function<void()> on_complete;
    std::function<void()> on_kill;
};

class TweenPool {
  public:
    TweenPool(const Time& time, Log& log, std::size_t capacity);

    Tweener* get(std::uint32_t slot, std::uint32_t generation);
    const Tweener* get(std::uint32_t slot, std::uint32_t generation) const;

    // A fresh tweener in creation order; grows the pool (with a warning) when full.
    Tweener& acquire();
    void reserve(std::size_t tweeners);
    std::size_t capacity() const { return slots_.size(); }
    std::size_t live() const { return live_; }

    // Ending a tween. Ended: it ran its course (the end value is already applied).
    // Completed: killed with completing (jumps to the end value). Both run on_complete.
    // Killed: stops where it is. All three then run on_kill.
    enum class Ending { Ended, Completed, Killed };
    void finish(Tweener& t, Ending how);
    // The target is gone: no value, no callbacks.
    void drop(Tweener& t);
    void apply_from(Tweener& t);

    void advance();
    int kill_matching(const void* target, bool any_target, bool complete);
    int count_of(const void* target) const;

    Ease default_ease = Ease::OutQuad;
    bool default_ignore_time_scale = false;
    std::size_t sequence_capacity = 50;
    const Time& time;
    Log& log;

  private:
    // A tween in creation order; it has ended once its tweener's generation moved on.
    struct Entry {
        Tweener* tweener;
        std::uint32_t generation;
        Tweener* live() const {
            return tweener->in_use && tweener->generation == generation ? tweener : nullptr;
        }
    };

    void step(Tweener& t, float dt);
    void start_up(Tweener& t);
    void apply(Tweener& t, float eased);
    static void write(TweenSpec& s, const float* values);
    // Where the tween stands: the fraction of the current loop and its direction.
    struct Position {
        float fraction;
        bool forward;
        bool done;
    };
    Position position(const Tweener& t) const;
    void release(Tweener& t);
    void compact();

    std::deque<Tweener> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<Entry> order_;
    std::size_t live_ = 0;
    int advancing_ = 0;
};

}  // namespace tg::detail
