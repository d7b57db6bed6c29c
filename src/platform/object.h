#pragma once
// The object model: objects in a tree, each with a transform and behaviour components.
//
// A component's life: awake (once, the first time its object is active in the hierarchy) ->
// on_enable (each time it becomes enabled and active) -> start (once, before its first update)
// -> fixed_update / update / late_update -> on_disable (at once, each time it stops being
// enabled and active) -> on_destroy. Objects built by a template or a scene builder get their
// awake and on_enable when the whole tree is built, so fields set while building are seen.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace tg {

class World;
class Object;
class Component;
class Time;
class Prefs;
class Log;
class Device;
class Scenes;
class Collider;
struct Collision;

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(Object& owner) : owner_(owner) {}

    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        invalidate();
    }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q) {
        local_rotation_ = q.normalized();
        invalidate();
    }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        invalidate();
    }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_euler_angles(Vec3 degrees) { set_local_rotation(Quat::euler(degrees)); }

    Vec3 position() const;
    void set_position(Vec3 p);
    Quat rotation() const;
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 degrees) { set_rotation(Quat::euler(degrees)); }
    Vec3 lossy_scale() const;

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    void translate(Vec3 delta, Space space = Space::Self);
    void rotate(Vec3 euler_degrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void look_at(Vec3 target, Vec3 up = Vec3::up());

    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(Vec3 world) const { return rotation().inverse() * world; }

    Transform* parent() const;
    // Moves under a new parent (null: top level), keeping the world pose unless told not to.
    void set_parent(Transform* parent, bool keep_world_pose = true);
    void detach_children();
    std::size_t child_count() const;
    Transform& child(std::size_t index) const;
    // A child by name, or a path of names joined by '/'.
    Transform* find(std::string_view path) const;
    Object& object() const { return owner_; }

    // Goes up whenever the world pose may have changed (this transform, a parent or the
    // hierarchy moved). Two equal readings mean an equal world pose in between, so anything
    // derived from the pose can be kept while it stays the same. Reading it brings the
    // cached pose up to date: only a fresh cache hears of the next change.
    std::uint64_t pose_revision() const {
        if (world_stale_) world_pose();
        return pose_revision_;
    }

  private:
    friend class World;

    // World pose, computed on demand and kept until this transform or a parent changes. A
    // transform whose cache is stale has stale descendants too, so invalidation can stop at
    // the first one already stale.
    struct WorldPose {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    const WorldPose& world_pose() const;
    void invalidate();

    Object& owner_;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_ = Vec3::one();
    mutable WorldPose world_{};
    mutable bool world_stale_ = true;
    std::uint64_t pose_revision_ = 0;
};

class Object {
  public:
    Object(World& world, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    int layer() const { return layer_; }
    void set_layer(int layer);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return world_; }
    Object* parent() const { return parent_; }
    std::size_t child_count() const { return children_.size(); }
    Object& child(std::size_t index) const { return *children_.at(index); }
    std::vector<Object*> children() const;
    Object& root();
    // First descendant (any depth, inactive included) with this name.
    Object* find_descendant(std::string_view name) const;
    bool is_descendant_of(const Object& ancestor) const;

    template <typename T, typename... Args>
    T& add_component(Args&&... args);
    template <typename T>
    T* get_component() const;
    template <typename T>
    std::vector<T*> get_components() const;
    template <typename T>
    T* get_component_in_parent(bool include_inactive = false) const;
    template <typename T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <typename T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the handler registered under `message` by each component of this object.
    // An object without a receiver ignores the message.
    void send_message(std::string_view message, const std::any& argument = {});

    bool destroy_pending() const { return destroy_pending_; }
    // Whether one of its components was ever given its own answer to the visibility calls
    // (on_became_visible / on_became_invisible): its renderers' visibility is then measured.
    bool hears_visibility() const { return visibility_listeners_ > 0; }
    bool survives_scene_loads() const { return survives_loads_; }
    const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }
    Ref<Object> ref() { return Ref<Object>(this); }

  private:
    friend class World;
    friend class Transform;
    friend class Component;

    Component& attach(std::unique_ptr<Component> component);

    World& world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool live_ = false;  // hooks run once the tree it belongs to is fully built
    bool destroy_pending_ = false;
    bool survives_loads_ = false;
    int visibility_listeners_ = 0;  // components added that answer the visibility calls
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
    std::shared_ptr<Lifeline> lifeline_ = std::make_shared<Lifeline>();
};

class Component {
  public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    World& world() const { return object_->world(); }
    const std::string& name() const { return object_->name(); }

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const {
        return enabled_ && object_->active_in_hierarchy_ && object_->live_;
    }
    bool started() const { return started_; }
    const std::shared_ptr<Lifeline>& lifeline() const { return lifeline_; }

    template <typename T>
    T* get_component() const {
        return object_->get_component<T>();
    }

    // Handlers for send_message.
    void on_message(std::string name, std::function<void(const std::any&)> handler);
    bool handle_message(std::string_view name, const std::any& argument);

    // Delayed calls by name, in scaled time; cancelled when this component is destroyed.
    void invoke(std::string name, double delay, std::function<void()> call);
    void invoke_repeating(std::string name, double delay, double interval,
                          std::function<void()> call);
    void cancel_invoke(std::string_view name);
    void cancel_invoke();
    bool is_invoking(std::string_view name) const;

    // Routines. They stop when this object goes inactive or this component is destroyed.
    RoutineHandle start_routine(Routine routine, std::string name = {});
    void stop_routine(RoutineHandle handle);
    void stop_routine(std::string_view name);
    void stop_all_routines();

  protected:
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    // The defaults note that the component's class has nothing to do in that phase, so the
    // frame loop passes it by from then on.
    virtual void fixed_update() { idle_phases_ |= kIdleFixedUpdate; }
    virtual void update() { idle_phases_ |= kIdleUpdate; }
    virtual void late_update() { idle_phases_ |= kIdleLateUpdate; }
    virtual void on_disable() {}
    virtual void on_destroy() {}

  public:
    // Physics and visibility callbacks (called by the engine's backends).
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_became_visible() {}
    virtual void on_became_invisible() {}

  protected:
    // Shorthands for the engine services components use most.
    Time& time() const;
    Prefs& prefs() const;
    Log& log() const;
    Device& device() const;
    Scenes& scenes() const;

  private:
    friend class World;
    friend class Object;

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enable_in_effect_ = false;  // on_enable ran and on_disable has not yet
    bool started_ = false;
    bool queued_for_start_ = false;
    bool destroy_pending_ = false;
    bool destroyed_ = false;
    static constexpr std::uint8_t kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4;
    std::uint8_t idle_phases_ = 0;  // phases whose call was found to do nothing
    std::size_t world_slot_ = SIZE_MAX;
    std::shared_ptr<Lifeline> lifeline_ = std::make_shared<Lifeline>();
    std::vector<std::pair<std::string, std::function<void(const std::any&)>>> messages_;
};

// ---- templates of Object ---------------------------------------------------------------

namespace detail {
// Whether a component type answers the visibility calls itself (it, or a class between it and
// Component, overrides one of them). A type whose answers are out of reach counts as one.
template <typename T>
constexpr bool answers_visibility() {
    if constexpr (requires {
                      &T::on_became_visible;
                      &T::on_became_invisible;
                  }) {
        using Call = void (Component::*)();
        return !std::is_same_v<decltype(&T::on_became_visible), Call> ||
               !std::is_same_v<decltype(&T::on_became_invisible), Call>;
    } else {
        return true;
    }
}
}  // namespace detail

template <typename T, typename... Args>
T& Object::add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    if constexpr (detail::answers_visibility<T>()) ++visibility_listeners_;
    attach(std::move(component));
    return ref;
}

template <typename T>
T* Object::get_component() const {
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> Object::get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <typename T>
T* Object::get_component_in_parent(bool include_inactive) const {
    for (const Object* o = this; o; o = o->parent_) {
        if (!include_inactive && !o->active_in_hierarchy_) continue;
        if (T* t = o->get_component<T>()) return t;
    }
    return nullptr;
}

template <typename T>
T* Object::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (const auto& child : children_) {
        if (T* t = child->get_component_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

template <typename T>
std::vector<T*> Object::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    std::function<void(const Object&)> walk = [&](const Object& o) {
        if (!include_inactive && !o.active_in_hierarchy_) return;
        for (T* t : o.get_components<T>()) out.push_back(t);
        for (const auto& child : o.children_) walk(*child);
    };
    walk(*this);
    return out;
}

}  // namespace tg
