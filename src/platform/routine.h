#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the scheduler.
//
//   Routine Blink() {
//       for (;;) { light->set_enabled(!light->enabled()); co_await seconds(0.5); }
//   }
//   start_routine(Blink(), "Blink");
//
// Starting a routine runs it at once up to its first wait. Waits: next_frame(), seconds(s)
// (scaled time), real_seconds(s) (real time, also while the time scale is 0), fixed_step(),
// until(predicate), and a RoutineHandle (until that routine ends).
// Bind a predicate or any awaiter that owns state to a named local before co_await-ing it.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include "platform/coroutine.h"

namespace tg {

class Scheduler;

namespace wait {
struct NextFrame {
    std::int64_t after_frame = 0;
};
struct ScaledUntil {
    double seconds = 0;
    double deadline = 0;
};
struct RealUntil {
    double seconds = 0;
    double deadline = 0;
};
struct FixedStep {
    std::uint64_t after_step = 0;
};
struct Predicate {
    std::function<bool()> ready;
};
struct Routine {
    std::uint64_t id = 0;
};
using Any =
    std::variant<std::monostate, NextFrame, ScaledUntil, RealUntil, FixedStep, Predicate, Routine>;
}  // namespace wait

class Routine {
  public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        wait::Any waiting;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        template <typename W>
        auto await_transform(W&& w);
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    Handle handle_;
};

// A started routine. Empty when the routine could not be started.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const RoutineHandle&) const = default;

  private:
    std::uint64_t id_ = 0;
};

// Wait requests; each becomes a state of the suspended routine that the scheduler checks.
inline wait::NextFrame next_frame() {
    return {};
}
inline wait::ScaledUntil seconds(double s) {
    return {s, 0};
}
inline wait::RealUntil real_seconds(double s) {
    return {s, 0};
}
inline wait::FixedStep fixed_step() {
    return {};
}
inline wait::Predicate until(std::function<bool()> ready) {
    return {std::move(ready)};
}
inline wait::Predicate wait_while(std::function<bool()> busy) {
    return {[busy = std::move(busy)] { return !busy(); }};
}

namespace detail {
// Fills in the deadline or frame the wait refers to, from the scheduler's clocks.
void arm(Scheduler& scheduler, wait::Any& w);

// Awaiters are trivially copyable: a predicate is referred to, never owned, so that no
// temporary in a co_await expression owns state (g++ 12 destroys such temporaries twice).
template <typename W>
struct Awaiter {
    static_assert(std::is_trivially_copyable_v<W>);
    W request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.waiting = request;
        if (p.scheduler) arm(*p.scheduler, p.waiting);
    }
    void await_resume() const noexcept {}
};

struct PredicateAwaiter {
    const wait::Predicate* request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().waiting = *request; }
    void await_resume() const noexcept {}
};
}  // namespace detail

template <typename W>
auto Routine::promise_type::await_transform(W&& w) {
    using Plain = std::remove_cvref_t<W>;
    if constexpr (std::is_same_v<Plain, RoutineHandle>) {
        return detail::Awaiter<wait::Routine>{wait::Routine{w.id()}};
    } else if constexpr (std::is_same_v<Plain, wait::Predicate>) {
        static_assert(std::is_lvalue_reference_v<W>,
                      "bind the predicate to a named local, then co_await the local");
        return detail::PredicateAwaiter{&w};
    } else {
        return detail::Awaiter<Plain>{w};
    }
}

}  // namespace tg
