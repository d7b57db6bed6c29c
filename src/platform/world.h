#pragma once
// The world: every live object, the frame loop that drives them and the engine services that
// components reach through it. The order of a frame is written out once, in World::step.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/device.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/scheduler.h"
#include "platform/time.h"

namespace tg {

// A named factory that builds a fresh object tree under the root it is given.
struct ObjectTemplate {
    std::string name;
    std::function<void(Object& root)> build;
};
using TemplatePtr = std::shared_ptr<const ObjectTemplate>;

// Where an engine part sits in the frame. Each slot is called by name, in this order, in the
// frame phase that it belongs to (see World::step):
//   platform events (begin_frame):  input, ui, sdk
//   each fixed step (physics_step): physics, navigation
//   after routines (advance_tweens): tweens, animation
//   end of frame (end_frame):       render, audio, prefs, trace
// `state` parts keep engine state for their components and are never called by the frame.
// Parts in one slot run in the order they were added.
enum class SystemSlot {
    input,
    ui,
    sdk,
    physics,
    navigation,
    tweens,
    animation,
    render,
    audio,
    prefs,
    trace,
    state,
};
inline constexpr std::size_t kSystemSlotCount = static_cast<std::size_t>(SystemSlot::state) + 1;

// Engine parts that hook into the frame loop (input, physics, tweens, rendering, ...). Each
// declares its slot as `static constexpr SystemSlot kSlot`.
class System {
  public:
    virtual ~System() = default;
    virtual void begin_frame(World&) {}
    virtual void physics_step(World&, float /*dt*/) {}
    virtual void advance_tweens(World&) {}
    virtual void end_frame(World&) {}
    virtual void object_destroyed(Object&) {}
    virtual void component_destroyed(Component&) {}
};

namespace detail {
constexpr bool slot_in(SystemSlot slot, std::initializer_list<SystemSlot> slots) {
    for (SystemSlot s : slots) {
        if (s == slot) return true;
    }
    return false;
}
// A part's hooks must be ones that its slot's phase calls.
template <typename T>
constexpr bool hooks_fit_slot() {
    constexpr SystemSlot slot = T::kSlot;
    using S = System;
    constexpr bool begin = !std::is_same_v<decltype(&T::begin_frame), void (S::*)(World&)>;
    constexpr bool step = !std::is_same_v<decltype(&T::physics_step), void (S::*)(World&, float)>;
    constexpr bool tween = !std::is_same_v<decltype(&T::advance_tweens), void (S::*)(World&)>;
    constexpr bool end = !std::is_same_v<decltype(&T::end_frame), void (S::*)(World&)>;
    using enum SystemSlot;
    return (!begin || slot_in(slot, {input, ui, sdk})) &&
           (!step || slot_in(slot, {physics, navigation})) &&
           (!tween || slot_in(slot, {tweens, animation})) &&
           (!end || slot_in(slot, {render, audio, prefs, trace}));
}
}  // namespace detail

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Prefs& prefs() { return prefs_; }
    Log& log() { return log_; }
    Device& device() { return device_; }
    Scenes& scenes() { return scenes_; }

    // A new empty object. Outside a build it is live at once, so components added to it
    // wake immediately; inside a BuildScope they wake when the scope ends.
    Object& create_object(std::string name, Object* parent = nullptr);
    Object& instantiate(const ObjectTemplate& tmpl, Object* parent = nullptr);
    Object& instantiate(const ObjectTemplate& tmpl, Vec3 position, Quat rotation,
                        Object* parent = nullptr);

    // Builds objects whose hooks run together when the outermost scope ends.
    class BuildScope {
      public:
        explicit BuildScope(World& world);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        World& world_;
    };

    // Destruction happens at the end of the frame; a delay counts scaled seconds.
    void destroy(Object& object);
    void destroy(Object& object, double delay);
    void destroy(Component& component);
    // Marks a top-level object (or the root of the given one) to survive scene loads.
    void dont_destroy_on_load(Object& object);

    // Active objects only, first match in tree order.
    Object* find(std::string_view name) const;
    Object* find_including_inactive(std::string_view name) const;
    std::vector<Object*> roots() const;
    template <typename T>
    T* find_object_of_type(bool include_inactive = false) const;
    template <typename T>
    std::vector<T*> find_objects_of_type(bool include_inactive = false) const;

    // The frame loop.
    void step(double real_dt);
    void step() { step(1.0 / device_.effective_frame_rate()); }
    void run_frames(int frames);
    // Builds a scene at once (start-up); otherwise scenes load at the end of a frame.
    void load_scene_now(int build_index);

    template <typename T, typename... Args>
    T& add_system(Args&&... args);
    template <typename T>
    T* system() const;

    std::size_t component_count() const { return live_components_; }

    // Goes up whenever an object changes layer or a transform whose pose was read since its
    // last change moves: two equal readings mean that no pose read in between has changed.
    std::uint64_t pose_epoch() const { return pose_epoch_; }

    // The run's random seed (`--seed`), for everything that must replay the same way.
    std::uint64_t seed() const { return seed_; }
    void set_seed(std::uint64_t seed) { seed_ = seed; }

  private:
    friend class Object;
    friend class Component;
    friend class Transform;

    void register_component(Component& c);
    void fire_awake(Component& c);
    void fire_enable(Component& c);
    void fire_disable(Component& c);
    void refresh_activity(Object& o);
    void go_live(Object& root);
    void end_build();
    void destroy_now(Object& o);
    void destroy_component_now(Component& c);
    void retire_subtree(Object& o);
    void retire_component(Component& c);
    std::unique_ptr<Object> take_from_parent(Object& o);
    void reparent(Object& o, Object* new_parent);
    void begin_frame(SystemSlot slot);
    void physics_step(SystemSlot slot);
    void advance_tweens(SystemSlot slot);
    void end_frame(SystemSlot slot);
    void advance_clock(double real_dt);
    void run_fixed_steps();
    void run_starts();
    void run_end_of_frame();
    void add_to_slot(SystemSlot slot, std::unique_ptr<System> system);
    void flush_destroys();
    void perform_scene_load(int build_index);
    void compact_components();
    template <typename F>
    void for_each_component(std::uint8_t idle_bit, F&& f);

    Log log_;
    Time time_;
    Device device_;
    Prefs prefs_;
    Scheduler scheduler_;
    Scenes scenes_;
    std::vector<std::unique_ptr<System>> systems_;  // in the order they were added
    std::array<std::vector<System*>, kSystemSlotCount> slots_;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<Component*> components_;  // update order; null where destroyed
    std::size_t live_components_ = 0;
    bool components_have_holes_ = false;
    std::vector<Component*> pending_starts_;
    std::vector<Ref<Object>> destroy_queue_;
    std::vector<Ref<Component>> component_destroy_queue_;
    struct DelayedDestroy {
        Ref<Object> object;
        double due;
    };
    std::vector<DelayedDestroy> delayed_destroys_;
    int build_depth_ = 0;
    std::vector<Ref<Object>> build_entries_;
    bool tearing_down_ = false;
    std::uint64_t seed_ = 1;
    std::uint64_t pose_epoch_ = 0;
};

template <typename T>
T* World::find_object_of_type(bool include_inactive) const {
    for (Component* c : components_) {
        if (!c || c->destroyed_) continue;
        if (!include_inactive && !c->object().active_in_hierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> World::find_objects_of_type(bool include_inactive) const {
    std::vector<T*> out;
    for (Component* c : components_) {
        if (!c || c->destroyed_) continue;
        if (!include_inactive && !c->object().active_in_hierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

template <typename T, typename... Args>
T& World::add_system(Args&&... args) {
    static_assert(std::is_base_of_v<System, T>);
    static_assert(detail::hooks_fit_slot<T>(), "a frame hook that its slot's phase never calls");
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *system;
    add_to_slot(T::kSlot, std::move(system));
    return added;
}

template <typename T>
T* World::system() const {
    // The exact type first: systems are looked up every frame, and comparing type ids costs
    // a fraction of a cast. Within one binary the type's description is one object, so its
    // address answers at once; equal names (across libraries) and a base class by the cast.
    for (const auto& s : systems_) {
        const auto& installed = *s;
        if (&typeid(installed) == &typeid(T)) return static_cast<T*>(s.get());
    }
    for (const auto& s : systems_) {
        const auto& installed = *s;
        if (typeid(installed) == typeid(T)) return static_cast<T*>(s.get());
    }
    for (const auto& s : systems_) {
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
}

}  // namespace tg
