#include "platform/animation.h"

namespace tg {

AnimationSystem& AnimationSystem::of(World& world) {
    if (auto* existing = world.system<AnimationSystem>()) return *existing;
    return world.add_system<AnimationSystem>();
}

namespace {

// Advances every live, enabled member; the list is walked as it stood when the pass began,
// and dead entries are dropped afterwards.
template <typename T>
void advance_all(std::vector<Ref<T>>& list, const Time& time) {
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        T* member = list[i].get();
        if (!member || !member->is_active_and_enabled()) continue;
        float dt = member->ignore_time_scale() ? time.unscaled_delta_time() : time.delta_time();
        member->advance(dt);
    }
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
}

}  // namespace

void AnimationSystem::advance_tweens(World& world) {
    advance_all(timelines_, world.time());
    advance_all(animators_, world.time());
}

}  // namespace tg
