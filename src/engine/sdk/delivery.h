#pragma once
// Results of the simulated services wait here until the platform-events phase of a later
// frame, and at least until their due real time. Deliveries run in due order, ties in the
// order they were posted; a delivery may post more.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/time.h"

namespace tg::sdk {

class DeliveryQueue {
  public:
    explicit DeliveryQueue(const Time& time) : time_(time) {}

    void post(double delay, std::function<void()> deliver) {
        items_.push_back(Item{time_.real_time() + std::max(0.0, delay), time_.frame_count(),
                              next_order_++, std::move(deliver)});
    }

    // Runs what is due, for the current frame.
    void run_due() {
        const double now = time_.real_time() + 1e-9;
        const auto frame = time_.frame_count();
        auto waiting = std::stable_partition(items_.begin(), items_.end(), [&](const Item& i) {
            return !(i.due <= now && i.posted_frame < frame);
        });
        std::vector<Item> due(std::make_move_iterator(waiting),
                              std::make_move_iterator(items_.end()));
        items_.erase(waiting, items_.end());
        std::sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        for (auto& item : due) item.deliver();
    }

    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }

  private:
    struct Item {
        double due;
        std::int64_t posted_frame;
        std::uint64_t order;
        std::function<void()> deliver;
    };

    const Time& time_;
    std::vector<Item> items_;
    std::uint64_t next_order_ = 1;
};

}  // namespace tg::sdk
