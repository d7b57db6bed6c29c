/*
 * Owns the object tree, the systems and the clock, and runs them frame by frame. New objects are
 * collected while a BuildScope is open and go live together when the outermost one closes, which
 * registers their components and fires awake and on_enable; start follows from a queue in step().
 * Destroy requests are queued too and carried out by flush_destroys() at the end of the frame.
 * Since hooks can create, destroy or deactivate things at nearly any point, loops that call them
 * work on snapshots of Refs or on indexes and check again before each call.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>

namespace tg {

namespace {
constexpr int kMaxFixedStepsPerFrame = 17;  // a third of a second of physics at most
// Lets a step run when rounding leaves the owed time a hair short of a full one.
constexpr double kFixedSlack = 1e-9;
}  // namespace

World::World() : scheduler_(time_, log_), scenes_(log_) {
    device_.set_log(&log_);
}

World::~World() {
    tearing_down_ = true;
    // Objects first (their on_disable removes handlers from static events), then systems.
    while (!roots_.empty()) destroy_now(*roots_.back());
    // slots_ holds plain pointers to systems that systems_ owns, so it is emptied first.
    for (auto& slot : slots_) slot.clear();
    systems_.clear();
}

// ---- building --------------------------------------------------------------------------

World::BuildScope::BuildScope(World& world) : world_(world) {
    ++world_.build_depth_;
}
World::BuildScope::~BuildScope() {
    world_.end_build();
}

Object& World::create_object(std::string name, Object* parent) {
    auto owned = std::make_unique<Object>(*this, std::move(name));
    Object& o = *owned;
    o.parent_ = parent;
    o.active_in_hierarchy_ = !parent || parent->active_in_hierarchy_;
    if (parent) {
        parent->children_.push_back(std::move(owned));
    } else {
        roots_.push_back(std::move(owned));
    }
    // During a build only the top of each new subtree is noted. A child of an object that is not
    // yet live needs no entry, because go_live() reaches it through its parent.
    if (build_depth_ > 0) {
        if (!parent || parent->live_) build_entries_.emplace_back(o);
    } else if (!parent || parent->live_) {
        o.live_ = true;
    }
    return o;
}

Object& World::instantiate(const ObjectTemplate& tmpl, Object* parent) {
    BuildScope scope(*this);
    Object& root = create_object(tmpl.name, parent);
    if (tmpl.build) tmpl.build(root);
    return root;
}

Object& World::instantiate(const ObjectTemplate& tmpl, Vec3 position, Quat rotation,
                           Object* parent) {
    BuildScope scope(*this);
    Object& root = create_object(tmpl.name, parent);
    if (tmpl.build) tmpl.build(root);
    // Set after the build function, so these values win over its own, and before the scope closes,
    // so awake already sees the final placement.
    root.transform().set_position(position);
    root.transform().set_rotation(rotation);
    return root;
}

void World::end_build() {
    // An instantiate() inside a build function takes the depth from 1 to 2 and back to 1, so
    // nothing goes live yet; only the return to 0 does it.
    if (--build_depth_ > 0) return;
    // The list is moved out because awake may instantiate more. With the depth back at 0, that
    // inner build fills a fresh list and goes live before awake returns.
    auto entries = std::move(build_entries_);
    build_entries_.clear();
    for (auto& entry : entries) {
        if (Object* o = entry.get()) go_live(*o);
    }
}

// Works in two passes. The whole subtree is first marked live and registered, and only then do
// hooks run, so no awake in it meets a half-registered neighbour. Each component gets awake and
// then on_enable before the next one's awake. Inactive objects are skipped here and get their
// awake from refresh_activity() once they become active.
void World::go_live(Object& root) {
    std::vector<Object*> order;
    std::function<void(Object&)> collect = [&](Object& o) {
        if (o.live_) return;
        o.live_ = true;
        order.push_back(&o);
        for (auto& c : o.components_) register_component(*c);
        for (auto& child : o.children_) collect(*child);
    };
    collect(root);
    for (Object* o : order) {
        if (!o->active_in_hierarchy_) continue;
        std::vector<Ref<Component>> comps;
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& r : comps) {
            Component* c = r.get();
            // An earlier hook may have destroyed this component or switched its object off.
            if (!c || !o->active_in_hierarchy_) continue;
            fire_awake(*c);
            if (c->enabled_ && o->active_in_hierarchy_) fire_enable(*c);
        }
    }
}

void World::register_component(Component& c) {
    // SIZE_MAX means the component has no place in components_; any other value is its index
    // there.
    if (c.world_slot_ != SIZE_MAX) return;
    c.world_slot_ = components_.size();
    components_.push_back(&c);
    ++live_components_;
}

// ---- lifecycle hooks -------------------------------------------------------------------

void World::fire_awake(Component& c) {
    if (c.awoken_ || c.destroyed_) return;
    // Set before the hook runs, so awake cannot be entered twice even if it toggles its own
    // object.
    c.awoken_ = true;
    c.awake();
}

void World::fire_enable(Component& c) {
    // enable_in_effect_ pairs the hooks: on_disable follows only an on_enable that took place, and
    // neither runs twice in a row.
    if (c.enable_in_effect_ || c.destroyed_) return;
    c.enable_in_effect_ = true;
    // Only the first enabling leads to start. Disabling and enabling again before then does not
    // queue the component a second time.
    if (!c.started_ && !c.queued_for_start_) {
        c.queued_for_start_ = true;
        pending_starts_.push_back(&c);
    }
    c.on_enable();
}

void World::fire_disable(Component& c) {
    if (!c.enable_in_effect_) return;
    c.enable_in_effect_ = false;
    c.on_disable();
}

void World::refresh_activity(Object& o) {
    const bool desired = o.active_self_ && (!o.parent_ || o.parent_->active_in_hierarchy_);
    // An unchanged state ends the walk here, since the children depend on this object only through
    // this flag.
    if (desired == o.active_in_hierarchy_) return;
    o.active_in_hierarchy_ = desired;
    // An object that is not live yet only has its flag updated; go_live() reads the flag later and
    // runs the hooks.
    if (o.live_) {
        std::vector<Ref<Component>> comps;
        for (auto& c : o.components_) comps.emplace_back(c.get());
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            if (o.active_in_hierarchy_ != desired) break;  // a hook changed it again
            if (desired) {
                fire_awake(*c);
                if (c->enabled_ && o.active_in_hierarchy_) fire_enable(*c);
            } else {
                fire_disable(*c);
                // Switching the object off also stops the component's scheduled work, which
                // fire_disable() alone does not do.
                scheduler_.stop_all(c);
            }
        }
    }
    std::vector<Ref<Object>> kids;
    for (auto& child : o.children_) kids.emplace_back(child.get());
    for (auto& k : kids) {
        // A hook may have moved the child elsewhere, in which case reparent() has already
        // refreshed it.
        if (Object* child = k.get(); child && child->parent_ == &o) refresh_activity(*child);
    }
}

void World::reparent(Object& o, Object* new_parent) {
    // Must come before parent_ changes, because take_from_parent() uses parent_ to pick the list
    // to search.
    std::unique_ptr<Object> owned = take_from_parent(o);
    o.parent_ = new_parent;
    o.transform_.invalidate();
    if (new_parent) {
        new_parent->children_.push_back(std::move(owned));
    } else {
        roots_.push_back(std::move(owned));
    }
    // The new parent may differ in activity: an active object moved under an inactive one gets its
    // on_disable here.
    refresh_activity(o);
}

// The object must be in its parent's list, or in roots_ without a parent. The caller receives
// ownership, and dropping the result frees the object and its children.
std::unique_ptr<Object> World::take_from_parent(Object& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
    std::unique_ptr<Object> owned = std::move(*it);
    list.erase(it);
    return owned;
}

// ---- destruction -----------------------------------------------------------------------

void World::destroy(Object& object) {
    // The flag keeps an object from entering the queue twice. The object stays usable until the
    // queue is flushed.
    if (object.destroy_pending_) return;
    object.destroy_pending_ = true;
    destroy_queue_.emplace_back(object);
}

void World::destroy(Object& object, double delay) {
    if (delay <= 0) return destroy(object);
    // The object is not marked as pending, so an earlier destroy can overtake this one;
    // flush_destroys() then drops the entry because its Ref is empty.
    delayed_destroys_.push_back({Ref<Object>(object), time_.time() + delay});
}

void World::destroy(Component& component) {
    if (component.destroy_pending_) return;
    component.destroy_pending_ = true;
    component_destroy_queue_.emplace_back(component);
}

void World::dont_destroy_on_load(Object& object) {
    // Marks the root, because a scene load decides only per root what leaves.
    object.root().survives_loads_ = true;
}

void World::retire_component(Component& c) {
    // Does nothing when destroy_now() has already switched the tree off; it matters when a single
    // component is removed from an object that stays active.
    fire_disable(c);
    if (c.queued_for_start_) {
        std::erase(pending_starts_, &c);
        c.queued_for_start_ = false;
    }
    // A component that never had its awake gets no on_destroy either. destroyed_ is set first, so
    // the hook cannot bring on a second one.
    if (c.awoken_ && !c.destroyed_) {
        c.destroyed_ = true;
        c.on_destroy();
    }
    c.destroyed_ = true;
    scheduler_.forget(&c);
    for (auto& slot : slots_) {
        for (System* s : slot) s->component_destroyed(c);
    }
    c.lifeline_->alive = false;
    if (c.world_slot_ != SIZE_MAX) {
        // The slot is emptied rather than erased, because for_each_component() may be walking the
        // list by index. compact_components() closes the gap at the end of the frame.
        components_[c.world_slot_] = nullptr;
        c.world_slot_ = SIZE_MAX;
        components_have_holes_ = true;
        --live_components_;
    }
}

// Components are retired from the top of the tree down, but systems hear of objects from the
// bottom up, as object_destroyed() follows the children.
void World::retire_subtree(Object& o) {
    for (auto& c : o.components_) {
        if (!c->destroyed_) retire_component(*c);
    }
    for (auto& child : o.children_) retire_subtree(*child);
    for (auto& slot : slots_) {
        for (System* s : slot) s->object_destroyed(o);
    }
    o.lifeline_->alive = false;
}

void World::destroy_now(Object& o) {
    o.destroy_pending_ = true;
    // Everything in the tree goes inactive first (on_disable), then is destroyed.
    o.active_self_ = false;
    refresh_activity(o);
    retire_subtree(o);
    std::unique_ptr<Object> owned = take_from_parent(o);
    owned.reset();
}

void World::destroy_component_now(Component& c) {
    Object& o = *c.object_;
    retire_component(c);
    // Searched for only after the hooks have run, since they may have changed the list. Erasing
    // frees c, so it has to come last.
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void World::flush_destroys() {
    // A destroy with a delay of 2 asked for at time 10 is due at 12 and goes in the first flush at
    // 12 or later; the small margin absorbs rounding.
    const double now = time_.time() + 1e-6;
    for (auto it = delayed_destroys_.begin(); it != delayed_destroys_.end();) {
        if (!it->object) {
            it = delayed_destroys_.erase(it);
        } else if (it->due <= now) {
            // This only queues the object and runs no hook, so delayed_destroys_ does not change
            // under the iterator.
            destroy(*it->object);
            it = delayed_destroys_.erase(it);
        } else {
            ++it;
        }
    }
    // Hooks may destroy more; keep going until the queues are empty.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        // Each round takes the queue's contents away first, so requests made by hooks land in an
        // empty queue and are handled in the next round.
        auto components = std::move(component_destroy_queue_);
        component_destroy_queue_.clear();
        for (auto& r : components) {
            if (Component* c = r.get()) destroy_component_now(*c);
        }
        auto objects = std::move(destroy_queue_);
        destroy_queue_.clear();
        for (auto& r : objects) {
            if (Object* o = r.get()) destroy_now(*o);
        }
    }
}

void World::compact_components() {
    if (!components_have_holes_) return;
    std::erase(components_, nullptr);
    // retire_component() uses world_slot_ as an index, so it must follow the move: in [A, null,
    // B], B goes from 2 to 1.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->world_slot_ = i;
    components_have_holes_ = false;
    std::erase_if(pending_starts_, [](Component* c) { return c == nullptr; });
}

// ---- lookup ----------------------------------------------------------------------------

namespace {
// Searches depth first, a parent before its children, and returns the first match. Without
// include_inactive, an inactive object hides its whole subtree.
Object* find_in(const Object& o, std::string_view name, bool include_inactive) {
    if (!include_inactive && !o.active_in_hierarchy()) return nullptr;
    if (o.name() == name) return const_cast<Object*>(&o);
    for (std::size_t i = 0; i < o.child_count(); ++i) {
        if (Object* found = find_in(o.child(i), name, include_inactive)) return found;
    }
    return nullptr;
}
}  // namespace

Object* World::find(std::string_view name) const {
    for (const auto& r : roots_) {
        if (Object* found = find_in(*r, name, false)) return found;
    }
    return nullptr;
}

Object* World::find_including_inactive(std::string_view name) const {
    for (const auto& r : roots_) {
        if (Object* found = find_in(*r, name, true)) return found;
    }
    return nullptr;
}

std::vector<Object*> World::roots() const {
    std::vector<Object*> out;
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

// ---- scenes ----------------------------------------------------------------------------

void World::load_scene_now(int build_index) {
    if (!scenes_.has(build_index)) {
        log_.error("There is no scene with build index " + std::to_string(build_index));
        return;
    }
    perform_scene_load(build_index);
}

void World::perform_scene_load(int build_index) {
    // Cleared before any hook or build function runs, so a load that one of them requests is kept
    // for a later frame's end.
    scenes_.pending_.reset();
    // A snapshot is needed because destroy_now() removes entries from roots_ and its hooks may
    // destroy other roots.
    std::vector<Ref<Object>> leaving;
    for (auto& r : roots_) {
        if (!r->survives_loads_) leaving.emplace_back(r.get());
    }
    for (auto& r : leaving) {
        if (Object* o = r.get()) destroy_now(*o);
    }
    const auto& entry = scenes_.scenes_.at(build_index);
    scenes_.active_index_ = build_index;
    scenes_.active_name_ = entry.name;
    {
        BuildScope scope(*this);
        if (entry.build) entry.build(*this);
    }
    scenes_.loaded.raise(build_index);
}

// ---- frame loop ------------------------------------------------------------------------

template <typename F>
void World::for_each_component(std::uint8_t idle_bit, F&& f) {
    // The count is fixed up front, so components registered during the pass wait for the next one.
    // Indexing keeps working when components_ grows and moves its storage.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c && !(c->idle_phases_ & idle_bit) && c->started_ && c->enabled_ &&
            c->object_->active_in_hierarchy_)
            f(*c);
    }
}

void World::run_fixed_steps() {
    // Time left over carries to the next frame: with 2.5 steps owed, two run and half a step
    // stays.
    time_.fixed_owed_ += time_.delta_;
    int steps = 0;
    while (time_.fixed_owed_ + kFixedSlack >= Time::kFixedDelta && steps < kMaxFixedStepsPerFrame) {
        time_.fixed_owed_ -= Time::kFixedDelta;
        time_.fixed_time_ += Time::kFixedDelta;
        ++steps;
        time_.in_fixed_step_ = true;
        for_each_component(Component::kIdleFixedUpdate, [](Component& c) { c.fixed_update(); });
        physics_step(SystemSlot::physics);
        physics_step(SystemSlot::navigation);
        time_.in_fixed_step_ = false;
        scheduler_.note_fixed_step();
        scheduler_.resume_fixed_waiters();
    }
    // Whatever is still owed after a full run is dropped, so physics falls behind real time
    // instead of making the next frame slower still.
    if (steps == kMaxFixedStepsPerFrame) time_.fixed_owed_ = 0;  // don't spiral after a hitch
}

void World::run_starts() {
    auto pending = std::move(pending_starts_);
    pending_starts_.clear();
    // The raw pointers become Refs before any start runs, because a start may remove a component
    // further down the list.
    std::vector<Ref<Component>> refs(pending.begin(), pending.end());
    for (auto& r : refs) {
        Component* c = r.get();
        if (!c) continue;
        c->queued_for_start_ = false;
        if (c->started_ || c->destroyed_) continue;
        if (!c->is_active_and_enabled()) continue;  // queued again on its next on_enable
        // From here on for_each_component() includes the component. As starts come after the fixed
        // steps, its first update comes before its first fixed_update.
        c->started_ = true;
        c->start();
    }
}

void World::run_end_of_frame() {
    flush_destroys();
    if (auto pending = scenes_.pending()) perform_scene_load(*pending);
    // Flushes again for destroys requested while the scene was loading, so render and audio do not
    // see those objects.
    flush_destroys();
    compact_components();
    end_frame(SystemSlot::render);
    end_frame(SystemSlot::audio);
    end_frame(SystemSlot::prefs);  // the preference file, when the frame changed the store
    end_frame(SystemSlot::trace);
}

void World::advance_clock(double real_dt) {
    // An unusable time step counts as 0, but the frame still runs and is counted.
    if (!std::isfinite(real_dt) || real_dt < 0) real_dt = 0;
    ++time_.frames_;
    time_.real_ += real_dt;
    // real_ takes the full time while the deltas are capped, so a long stall does not become one
    // huge step. At a time scale of 0.5, a frame of 0.02 s gives a delta_ of 0.01.
    time_.unscaled_delta_ = static_cast<float>(std::min<double>(real_dt, Time::kMaxFrameDelta));
    time_.delta_ = time_.unscaled_delta_ * time_.time_scale_;
    time_.scaled_ += time_.delta_;
}

// One frame, always in this order.
void World::step(double real_dt) {
    advance_clock(real_dt);
    // 1. Platform events: keys and touches, then pointer events to the widgets, then the
    //    results the ad, consent and analytics services deliver this frame.
    begin_frame(SystemSlot::input);
    begin_frame(SystemSlot::ui);
    begin_frame(SystemSlot::sdk);
    // 2. Fixed steps: fixed_update, physics, navigation agents, fixed-step waits.
    run_fixed_steps();
    // 3. start, 4. update, 5. delayed calls, then routines.
    run_starts();
    for_each_component(Component::kIdleUpdate, [](Component& c) { c.update(); });
    scheduler_.run_due_invokes();
    scheduler_.resume_routines();
    // 6. Tweens, then animators and cutscene timelines.
    advance_tweens(SystemSlot::tweens);
    advance_tweens(SystemSlot::animation);
    // 7. late_update (cameras follow here).
    for_each_component(Component::kIdleLateUpdate, [](Component& c) { c.late_update(); });
    // 8. Destroys, a requested scene load, then render, audio, prefs and trace.
    run_end_of_frame();
}

// Parts may be added while a slot runs (created on first use); they join from the next call.
void World::begin_frame(SystemSlot slot) {
    auto& parts = slots_[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0, n = parts.size(); i < n; ++i) parts[i]->begin_frame(*this);
}

void World::physics_step(SystemSlot slot) {
    auto& parts = slots_[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0, n = parts.size(); i < n; ++i)
        parts[i]->physics_step(*this, Time::kFixedDelta);
}

void World::advance_tweens(SystemSlot slot) {
    auto& parts = slots_[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0, n = parts.size(); i < n; ++i) parts[i]->advance_tweens(*this);
}

void World::end_frame(SystemSlot slot) {
    auto& parts = slots_[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0, n = parts.size(); i < n; ++i) parts[i]->end_frame(*this);
}

void World::add_to_slot(SystemSlot slot, std::unique_ptr<System> system) {
    // The plain pointer is taken before ownership moves to systems_. Systems in a slot run in the
    // order they were added.
    slots_[static_cast<std::size_t>(slot)].push_back(system.get());
    systems_.push_back(std::move(system));
}

void World::run_frames(int frames) {
    for (int i = 0; i < frames && !device_.quit_requested(); ++i) step();
}

// ---- Scenes ----------------------------------------------------------------------------

void Scenes::add(int build_index, std::string name, Builder build) {
    // Adding an index again replaces its earlier entry.
    scenes_[build_index] = Entry{std::move(name), std::move(build)};
}

bool Scenes::load(int build_index) {
    if (!has(build_index)) {
        log_.error("Cannot load scene " + std::to_string(build_index) +
                   ": no scene has that build index");
        return false;
    }
    // Only notes the request; run_end_of_frame() carries it out. With several requests in one
    // frame, the last one wins.
    pending_ = build_index;
    return true;
}

bool Scenes::load(std::string_view name) {
    for (const auto& [index, entry] : scenes_) {
        if (entry.name == name) return load(index);
    }
    log_.error("Cannot load scene \"" + std::string(name) + "\": no scene has that name");
    return false;
}

// ---- Time ------------------------------------------------------------------------------

bool Time::set_time_scale(float scale) {
    // 0 is allowed: delta_ is then 0 and no fixed time builds up, while update still runs.
    if (!std::isfinite(scale) || scale < 0) return false;
    time_scale_ = scale;
    return true;
}

}  // namespace tg
