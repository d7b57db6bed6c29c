/*
 * Implements the scene tree: objects own their children and components, and each carries a
 * transform. Local position, rotation and scale are the stored truth, while the world pose is a
 * cache that setters mark stale down the tree and readers recompute on demand. Changes of
 * activity, component callbacks and reparenting go through the world, and delayed calls and
 * routines through its scheduler, keyed by the component. Destructors mark a lifeline as dead so
 * that holders of it can tell.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/world.h"

namespace tg {

// ---- Transform -------------------------------------------------------------------------

Transform* Transform::parent() const {
    return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

// Climbs only as far as the nearest ancestor whose cache is fresh. With an unrotated parent at x =
// 10 and scale 2, a child at local x = 1 lands at 10 + 2 * 1 = 12. Scale is multiplied per axis,
// so shear from a rotated child under uneven scale is not represented.
const Transform::WorldPose& Transform::world_pose() const {
    if (!world_stale_) return world_;
    if (const Transform* p = parent()) {
        const WorldPose& up = p->world_pose();
        world_.rotation = (up.rotation * local_rotation_).normalized();
        world_.scale = scale(up.scale, local_scale_);
        world_.position = up.position + up.rotation * scale(up.scale, local_position_);
    } else {
        world_ = {local_position_, local_rotation_, local_scale_};
    }
    world_stale_ = false;
    return world_;
}

// Stopping at a stale node relies on the rule that everything below it is stale too, which holds
// because reading a child refreshes its ancestors first. As a result, several changes without a
// read in between raise the revision once.
void Transform::invalidate() {
    if (world_stale_) return;
    world_stale_ = true;
    ++pose_revision_;
    ++owner_.world().pose_epoch_;
    for (const auto& child : owner_.children_) child->transform_.invalidate();
}

Vec3 Transform::lossy_scale() const {
    return world_pose().scale;
}

Quat Transform::rotation() const {
    return world_pose().rotation;
}

Vec3 Transform::position() const {
    return world_pose().position;
}

Vec3 Transform::transform_point(Vec3 local) const {
    const WorldPose& w = world_pose();
    return w.position + w.rotation * scale(w.scale, local);
}

// Undoes transform_point in reverse order: offset, rotation, then scale. An axis scaled to almost
// zero cannot be undone and yields 0 instead of infinity.
Vec3 Transform::inverse_transform_point(Vec3 world) const {
    Vec3 s = lossy_scale();
    Vec3 v = rotation().inverse() * (world - position());
    auto safe = [](float a, float b) { return std::abs(b) > 1e-9f ? a / b : 0.0f; };
    return {safe(v.x, s.x), safe(v.y, s.y), safe(v.z, s.z)};
}

void Transform::set_position(Vec3 p) {
    const Transform* parent_t = parent();
    local_position_ = parent_t ? parent_t->inverse_transform_point(p) : p;
    invalidate();
}

void Transform::set_rotation(Quat q) {
    const Transform* parent_t = parent();
    local_rotation_ = parent_t ? (parent_t->rotation().inverse() * q).normalized() : q.normalized();
    invalidate();
}

// In Self space the offset is turned by the world rotation but not scaled, so its length stays in
// world units.
void Transform::translate(Vec3 delta, Space space) {
    set_position(position() + (space == Space::Self ? rotation() * delta : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::rotate(Vec3 euler_degrees, Space space) {
    Quat q = Quat::euler(euler_degrees);
    if (space == Space::Self) {
        set_local_rotation(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    Quat q = Quat::angle_axis(degrees, axis);
    if (space == Space::Self) {
        set_local_rotation(local_rotation_ * q);
    } else {
        set_rotation(q * rotation());
    }
}

void Transform::look_at(Vec3 target, Vec3 up) {
    Vec3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqr_length() < 1e-12f) return;
    set_rotation(Quat::look_rotation(dir, up));
}

void Transform::set_parent(Transform* parent, bool keep_world_pose) {
    Object* new_parent = parent ? &parent->owner_ : nullptr;
    if (new_parent == owner_.parent_) return;
    // Refuses the object itself and its descendants, which would close a loop and make the walks
    // up the parents endless.
    if (new_parent && (new_parent == &owner_ || new_parent->is_descendant_of(owner_))) return;
    // The world pose has to be read before reparenting, after which the same local values mean
    // another place.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 world_scale = lossy_scale();
    owner_.world_.reparent(owner_, new_parent);
    if (keep_world_pose) {
        set_position(pos);
        set_rotation(rot);
        Vec3 ps = parent ? parent->lossy_scale() : Vec3::one();
        // World scale 2 under a parent of scale 4 gives local 0.5. If the parent's axis is almost
        // zero, the world value is used unchanged.
        auto safe = [](float a, float b) { return std::abs(b) > 1e-9f ? a / b : a; };
        set_local_scale(
            {safe(world_scale.x, ps.x), safe(world_scale.y, ps.y), safe(world_scale.z, ps.z)});
    }
}

void Transform::detach_children() {
    // Walks the copy returned by children(), since each set_parent call changes the real list.
    for (Object* child : owner_.children()) child->transform().set_parent(nullptr, true);
}

std::size_t Transform::child_count() const {
    return owner_.children_.size();
}

Transform& Transform::child(std::size_t index) const {
    return owner_.children_.at(index)->transform_;
}

// Each segment picks the first direct child of that name and does not go back to try a namesake.
// An empty path gives this transform, and "Body/" gives the same as "Body".
Transform* Transform::find(std::string_view path) const {
    const Object* current = &owner_;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        const Object* next = nullptr;
        for (const auto& child : current->children_) {
            if (child->name_ == segment) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(&current->transform_);
}

// ---- Object ----------------------------------------------------------------------------

Object::Object(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

Object::~Object() {
    lifeline_->alive = false;
}

void Object::set_layer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    // No pose changes here, but raising the epoch lets code that compares it notice the new layer.
    ++world_.pose_epoch_;
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    world_.refresh_activity(*this);
}

std::vector<Object*> Object::children() const {
    std::vector<Object*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    return out;
}

Object& Object::root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

// Direct children are checked before going deeper, then each subtree is searched in turn. A deep
// match under the first child therefore beats a shallower one under the second.
Object* Object::find_descendant(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name_ == name) return child.get();
    }
    for (const auto& child : children_) {
        if (Object* found = child->find_descendant(name)) return found;
    }
    return nullptr;
}

bool Object::is_descendant_of(const Object& ancestor) const {
    for (const Object* o = parent_; o; o = o->parent_) {
        if (o == &ancestor) return true;
    }
    return false;
}

Component& Object::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
    if (live_) {
        world_.register_component(c);
        if (active_in_hierarchy_) {
            world_.fire_awake(c);
            // Awake code may disable or destroy the component or deactivate the object, so all
            // three are checked again before enabling.
            if (c.enabled_ && active_in_hierarchy_ && !c.destroyed_) world_.fire_enable(c);
        }
    }
    return c;
}

void Object::send_message(std::string_view message, const std::any& argument) {
    // References are collected first because a handler may add or destroy components. Those
    // destroyed meanwhile are skipped, and those added do not get this message.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : components_) receivers.emplace_back(c.get());
    for (const auto& r : receivers) {
        if (Component* c = r.get()) c->handle_message(message, argument);
    }
}

// ---- Component -------------------------------------------------------------------------

Component::~Component() {
    lifeline_->alive = false;
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before the object is live only the flag is stored; attach() and the world act on it later.
    if (!object_ || !object_->live_ || destroyed_) return;
    if (enabled) {
        if (object_->active_in_hierarchy_) {
            object_->world_.fire_awake(*this);
            object_->world_.fire_enable(*this);
        }
    } else {
        object_->world_.fire_disable(*this);
    }
}

void Component::on_message(std::string name, std::function<void(const std::any&)> handler) {
    messages_.emplace_back(std::move(name), std::move(handler));
}

bool Component::handle_message(std::string_view name, const std::any& argument) {
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (messages_[i].first == name) {
            // Copied because the handler may register further messages, which can reallocate the
            // list and destroy the function while it runs. Only the first handler of a name is
            // called.
            auto handler = messages_[i].second;
            handler(argument);
            return true;
        }
    }
    return false;
}

void Component::invoke(std::string name, double delay, std::function<void()> call) {
    world().scheduler().invoke(this, std::move(name), delay, std::move(call));
}

void Component::invoke_repeating(std::string name, double delay, double interval,
                                 std::function<void()> call) {
    world().scheduler().invoke(this, std::move(name), delay, std::move(call), interval);
}

void Component::cancel_invoke(std::string_view name) {
    world().scheduler().cancel_invoke(this, name);
}
void Component::cancel_invoke() {
    world().scheduler().cancel_invokes(this);
}
bool Component::is_invoking(std::string_view name) const {
    return world().scheduler().is_invoking(this, name);
}

// An inactive object or destroyed component gets an empty handle and an error. The component must
// already be attached, as object_ is used unchecked.
RoutineHandle Component::start_routine(Routine routine, std::string name) {
    if (!object_->active_in_hierarchy_ || destroyed_) {
        log().error("Routine \"" + name + "\" not started: the object \"" + object_->name() +
                    "\" is inactive");
        return {};
    }
    return world().scheduler().start(this, std::move(routine), std::move(name));
}

void Component::stop_routine(RoutineHandle handle) {
    world().scheduler().stop(handle);
}
void Component::stop_routine(std::string_view name) {
    world().scheduler().stop(this, name);
}
void Component::stop_all_routines() {
    world().scheduler().stop_all(this);
}

Time& Component::time() const {
    return world().time();
}
Prefs& Component::prefs() const {
    return world().prefs();
}
Log& Component::log() const {
    return world().log();
}
Device& Component::device() const {
    return world().device();
}
Scenes& Component::scenes() const {
    return world().scenes();
}

}  // namespace tg
