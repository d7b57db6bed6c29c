#pragma once
// The device's local time of day. It runs with the world's real time from the moment it was
// installed; tests set it or move it on to check what depends on hours passing. Without an
// installed clock, local_now() reads the system clock.
#include <chrono>

#include "platform/world.h"

namespace tg {

class LocalClock : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::state;
    using TimePoint = std::chrono::system_clock::time_point;

    explicit LocalClock(const Time& time, TimePoint start = std::chrono::system_clock::now())
        : time_(time), origin_(start), origin_real_(time.real_time()) {}

    TimePoint now() const {
        auto since = std::chrono::duration<double>(time_.real_time() - origin_real_);
        return origin_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
    }
    void set_now(TimePoint t) {
        origin_ = t;
        origin_real_ = time_.real_time();
    }
    template <typename Rep, typename Period>
    void advance(std::chrono::duration<Rep, Period> by) {
        origin_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    }

  private:
    const Time& time_;
    TimePoint origin_;
    double origin_real_;
};

inline LocalClock::TimePoint local_now(const World& world) {
    if (auto* clock = world.system<LocalClock>()) return clock->now();
    return std::chrono::system_clock::now();
}

}  // namespace tg
