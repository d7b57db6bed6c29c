#pragma once
// Weak references to objects and components. A Ref reads empty once what it points to has
// been destroyed, so "when it exists" is a plain test that never touches freed memory.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace tg {

struct Lifeline {
    bool alive = true;
};

template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), life_(target ? target->lifeline() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : target_(other.get()), life_(target_ ? other.life() : nullptr) {}

    T* get() const { return life_ && life_->alive ? target_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        target_ = nullptr;
        life_.reset();
    }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    const std::shared_ptr<Lifeline>& life() const { return life_; }

  private:
    T* target_ = nullptr;
    std::shared_ptr<Lifeline> life_;
};

}  // namespace tg
