#pragma once
// Multicast events. Handlers run in the order they were added. A member-function handler is
// identified by (instance, function), so a panel that adds its handlers on enable and removes
// them on disable keeps exactly one per press. Adding or removing while the event is being
// raised is safe: handlers added during a raise wait for the next one, removed ones are skipped.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace tg {

class EventToken {
  public:
    EventToken() = default;
    explicit EventToken(std::size_t id) : id_(id) {}
    bool valid() const { return id_ != 0; }
    bool operator==(const EventToken&) const = default;

  private:
    std::size_t id_ = 0;
};

template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    template <typename T>
    void add(T* instance, void (T::*method)(Args...)) {
        slots_.push_back(std::make_unique<Slot>(
            Slot{identity_of(instance, method), 0,
                 [instance, method](Args... args) { (instance->*method)(args...); }, true}));
    }

    // Removes the most recently added matching handler, if any.
    template <typename T>
    bool remove(T* instance, void (T::*method)(Args...)) {
        auto id = identity_of(instance, method);
        for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
            if ((*it)->alive && (*it)->token == 0 && (*it)->identity == id) return kill(**it);
        }
        return false;
    }

    EventToken add(Handler handler) {
        std::size_t token = ++next_token_;
        slots_.push_back(std::make_unique<Slot>(Slot{{}, token, std::move(handler), true}));
        return EventToken(token);
    }

    bool remove(EventToken token) {
        for (auto& slot : slots_) {
            if (slot->alive && slot->token != 0 && EventToken(slot->token) == token) {
                return kill(*slot);
            }
        }
        return false;
    }

    void remove_all() {
        for (auto& slot : slots_) kill(*slot);
    }

    void raise(Args... args) {
        const std::size_t count = slots_.size();
        ++raising_;
        for (std::size_t i = 0; i < count; ++i) {
            // Slots are heap-held and only compacted after the outermost raise, so the
            // handler stays valid even if it removes itself or adds others.
            Slot& slot = *slots_[i];
            if (slot.alive) slot.handler(args...);
        }
        if (--raising_ == 0 && has_dead_) compact();
    }
    void operator()(Args... args) { raise(args...); }

    std::size_t handler_count() const {
        return static_cast<std::size_t>(
            std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->alive; }));
    }
    bool empty() const { return handler_count() == 0; }

  private:
    using Identity = std::array<unsigned char, sizeof(void*) + 2 * sizeof(void*)>;

    struct Slot {
        Identity identity{};
        std::size_t token = 0;
        Handler handler;
        bool alive = true;
    };

    template <typename T, typename M>
    static Identity identity_of(T* instance, M method) {
        static_assert(sizeof(M) <= 2 * sizeof(void*), "unexpected member pointer size");
        Identity id{};
        const void* p = instance;
        std::memcpy(id.data(), &p, sizeof(void*));
        std::memcpy(id.data() + sizeof(void*), &method, sizeof(M));
        return id;
    }

    bool kill(Slot& slot) {
        if (!slot.alive) return false;
        slot.alive = false;
        has_dead_ = true;
        if (raising_ == 0) compact();
        return true;
    }

    void compact() {
        std::erase_if(slots_, [](const auto& s) { return !s->alive; });
        has_dead_ = false;
    }

    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t next_token_ = 0;
    int raising_ = 0;
    bool has_dead_ = false;
};

}  // namespace tg
