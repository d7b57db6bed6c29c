// The physics system: keeps one body of the physics world for each rigid body and each static
// or following collider that is enabled in an active object, and runs the fixed step.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/components/body_provider.h"
#include "engine/physics/physics_world.h"
#include "engine/vehicle/vehicle_system.h"
#include "platform/physics.h"

namespace tg {
namespace {

// Static is a collider with no rigid body above it, Main is a rigid body together with the
// colliders merged into it, and Follower is a collider under a rigid body that needs a body of its
// own.
enum class BodyKind { Static, Main, Follower };

// Structural changes made by callbacks during a rebuild are picked up by another pass.
constexpr int kMaxSyncPasses = 4;

// Mirrored objects have negative scale components, while half extents and radii must come out
// positive.
Vec3 abs(Vec3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// A merged body has a single layer and reports a single collider, so a child whose layer or tag
// differs from its rigid body's object gets a follower instead.
bool same_identity(const Object& a, const Object& b) {
    return a.layer() == b.layer() && a.tag() == b.tag();
}

// These shapes get a body only when no rigid body owns them; desired_bodies() skips them
// otherwise.
bool static_only(const Collider& c) {
    return c.shape() == ColliderShape::Mesh || c.shape() == ColliderShape::Plane;
}

// Counts the ancestors: a root gives 0 and its grandchild 2. write_back() sorts by this.
int depth_of(const Object& o) {
    int depth = 0;
    for (const Object* p = o.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

// Where a body stands for an object pose: a rigid body's at its centre of mass.
phys::Pose body_pose(Vec3 position, Quat rotation, Vec3 center_of_mass) {
    // With position (1,0,0), no rotation and a centre of mass of (0,0.5,0), the body stands at
    // (1,0.5,0). write_back() undoes exactly this, so the two must change together.
    return {position + rotation * center_of_mass, rotation};
}

struct PhysicsSystem::Impl {
    // What is remembered about one live body. The objects are held through references because they
    // can be destroyed while the record still exists.
    struct Record {
        BodyKind kind = BodyKind::Static;
        Ref<Collider> collider;  // the collider that stands for the body in callbacks
        Ref<Rigidbody> rigidbody;
        std::vector<Ref<Collider>> members;  // a rigid body's own colliders
        // The rigid body's object for a Main body, the collider's own object for the other kinds.
        Ref<Object> pose_object;
        Vec3 center_of_mass;  // of a rigid body, in its object's frame
        // The provider that made the body, or null when the backend did. The body has to be given
        // back to the same one, so it is kept here and not read from the rigid body at removal.
        BodyProvider* provider = nullptr;
        bool trigger = false;
        // The object's pose, not the body's: the centre of mass is not included.
        Vec3 last_position;
        Quat last_rotation;
        // The pose object's revision when last_position and last_rotation were read.
        bool pose_known = false;
        std::uint64_t pose_revision = 0;
        int layer = 0;
        // Set at the start of remove(). The record stays in the map while the exit events go out,
        // so that its collider can still be named in them, and other walks skip it.
        bool leaving = false;
    };
    // One body that should exist, worked out afresh in each pass. It holds plain pointers, so it
    // must not be used after a callback has destroyed something.
    struct Desired {
        BodyKind kind = BodyKind::Static;
        Collider* collider = nullptr;
        Rigidbody* rigidbody = nullptr;
        std::vector<Collider*> members;
        bool trigger = false;
    };

    explicit Impl(World& w) : world(w) {}

    World& world;
    phys::PhysicsWorld backend;
    // Map nodes stay in place, so a Record pointer survives inserting and erasing other bodies.
    // Walking the map also gives a fixed order by id.
    std::map<phys::BodyId, Record> records;
    std::vector<Ref<Collider>> colliders;
    std::vector<Ref<Rigidbody>> rigidbodies;
    // Set when the wanted bodies may differ from the records; sync_structure() clears it before
    // working them out.
    bool dirty = false;
    bool syncing = false;
    // What the last pose push saw: the world's pose epoch and the body list's version. While
    // both stay the same no body's pose can be out of date, so queries skip the walk.
    std::uint64_t pushed_epoch = 0;
    // Starts apart from pushed_records_version so that the first push cannot be skipped, whatever
    // the epoch is.
    std::uint64_t records_version = 1;
    std::uint64_t pushed_records_version = 0;
    // Starts at 1 because 0 in a rigid body means that it has no family yet.
    int next_family = 1;
    // Lists kept from step to step for their room: the step's events, the bodies written
    // back, query results, and one list of receivers per depth of nested delivery.
    phys::StepEvents step_events;
    std::vector<phys::BodyId> found_ids;
    int delivery_depth = 0;
    std::deque<std::vector<Ref<Component>>> receiver_lists;  // stays put as it grows

    // Also returns records that are leaving; callers that must not see those test the flag
    // themselves.
    Record* find(phys::BodyId id) {
        auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }

    void error(const std::string& text) { world.log().error("physics: " + text); }

    // ---- structure ------------------------------------------------------------------------

    std::vector<Desired> desired_bodies() {
        // Dead references go first, which is why the loops below can use get() without a null
        // test.
        std::erase_if(colliders, [](const Ref<Collider>& c) { return !c; });
        std::erase_if(rigidbodies, [](const Ref<Rigidbody>& r) { return !r; });
        std::vector<Desired> out;
        // Holds positions in the list and not pointers, since the list may reallocate as it grows.
        std::map<const Rigidbody*, std::size_t> main_of;
        for (const Ref<Rigidbody>& ref : rigidbodies) {
            Rigidbody* rb = ref.get();
            if (!rb->is_active_and_enabled() || main_of.count(rb)) continue;
            main_of[rb] = out.size();
            out.push_back({BodyKind::Main, nullptr, rb, {}, false});
        }
        std::vector<Desired> followers;
        for (const Ref<Collider>& ref : colliders) {
            Collider* c = ref.get();
            if (!c->is_active_and_enabled()) continue;
            Rigidbody* owner = c->object().get_component_in_parent<Rigidbody>();
            if (!owner) {
                out.push_back({BodyKind::Static, c, nullptr, {}, c->is_trigger()});
                continue;
            }
            auto main = main_of.find(owner);
            // A collider whose rigid body is inactive or disabled gets no body at all. It does not
            // fall back to being static.
            if (main == main_of.end() || static_only(*c)) continue;
            // Solid colliders of the same layer and tag are merged into the rigid body. Triggers
            // and colliders of another layer or tag become followers, pending the step below.
            if (!c->is_trigger() && same_identity(c->object(), owner->object())) {
                out[main->second].members.push_back(c);
            } else {
                followers.push_back({BodyKind::Follower, c, owner, {}, c->is_trigger()});
            }
        }
        // A rigid body with no solid collider is a moving trigger made of its own object's
        // trigger colliders.
        for (Desired& d : out) {
            if (d.kind != BodyKind::Main || !d.members.empty()) continue;
            for (auto it = followers.begin(); it != followers.end();) {
                // A follower on the rigid body's own object must be a trigger: a solid one there
                // shares its layer and tag and was merged above.
                if (it->rigidbody == d.rigidbody &&
                    &it->collider->object() == &d.rigidbody->object()) {
                    d.members.push_back(it->collider);
                    it = followers.erase(it);
                } else {
                    ++it;
                }
            }
            d.trigger = true;
        }
        // Rigid bodies with nothing to collide with get no body, though followers on their
        // children remain. This shifts positions in the list, so main_of must not be used from
        // here on.
        std::erase_if(
            out, [](const Desired& d) { return d.kind == BodyKind::Main && d.members.empty(); });
        for (Desired& d : out) {
            // The first member speaks for the whole body in callbacks and query results, whichever
            // of its colliders was touched.
            if (d.kind == BodyKind::Main) d.collider = d.members.front();
        }
        out.insert(out.end(), followers.begin(), followers.end());
        return out;
    }

    // Gives 0 when the rigid body or collider has no body at present.
    phys::BodyId existing_id(const Desired& d) const {
        return d.kind == BodyKind::Main ? d.rigidbody->body_ : d.collider->body_;
    }

    // Compares who makes up the body, not shapes, sizes or masses. A collider whose shape changes
    // has to go through Collider::changed(), which removes the body outright. Members are compared
    // in order, so a different order counts as a different body.
    bool matches(const Record& r, const Desired& d) const {
        if (r.kind != d.kind || r.leaving || r.rigidbody.get() != d.rigidbody) return false;
        if (r.kind != BodyKind::Main) return r.collider.get() == d.collider;
        if (r.provider != d.rigidbody->provider_ || r.trigger != d.trigger) return false;
        if (r.members.size() != d.members.size()) return false;
        for (std::size_t i = 0; i < d.members.size(); ++i) {
            if (r.members[i].get() != d.members[i]) return false;
        }
        return true;
    }

    // Compares the wanted bodies with the records, removes those that no longer match and creates
    // those that are absent. Matching bodies are left untouched and so keep their contacts and
    // motion.
    void sync_structure() {
        // Removing a body runs callbacks, and one of them may make a query that syncs again. The
        // inner call leaves the work to the pass already running.
        if (syncing) return;
        syncing = true;
        // The limit keeps callbacks that change something each time from looping forever. If it is
        // reached, dirty stays set and the next sync carries on.
        for (int pass = 0; pass < kMaxSyncPasses && dirty; ++pass) {
            dirty = false;
            std::vector<Desired> wanted = desired_bodies();
            std::vector<bool> kept(wanted.size(), false);
            std::vector<phys::BodyId> stale;
            std::map<phys::BodyId, bool> in_use;
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                phys::BodyId id = existing_id(wanted[i]);
                const Record* r = id ? find(id) : nullptr;
                if (r && matches(*r, wanted[i])) {
                    kept[i] = true;
                    in_use[id] = true;
                }
            }
            // Ids are gathered before removing, because remove() erases from this map and its
            // callbacks may erase more. An id that is gone by its turn is ignored.
            for (const auto& [id, r] : records) {
                if (!in_use.count(id)) stale.push_back(id);
            }
            // Velocities are kept because a stale body may belong to a rigid body that is about to
            // be built again with other colliders.
            for (phys::BodyId id : stale) remove(id, true);
            // The callbacks may also have destroyed objects that the wanted list points to.
            // Destroying a collider or rigid body sets dirty, so this keeps create() from using
            // dead pointers.
            if (dirty) continue;  // a callback changed what is wanted: look again
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (!kept[i]) create(wanted[i]);
            }
        }
        syncing = false;
    }

    // Builds the backend's shape with the world scale baked in. A null frame means the collider
    // has a body at its own object's pose; otherwise the offset is worked out relative to that
    // frame. No value means that no body can be made.
    std::optional<phys::Collider> shape_of(const Collider& c, const phys::Pose* frame) {
        const Transform& t = c.transform();
        Vec3 s = abs(t.lossy_scale());
        phys::Collider out;
        switch (c.shape()) {
            case ColliderShape::Box:
                // The backend takes half extents: a size of (2,4,6) under a scale of (1,-2,1)
                // becomes (1,4,3).
                out =
                    phys::Collider::box(scale(static_cast<const BoxCollider&>(c).size(), s) * 0.5f);
                break;
            case ColliderShape::Sphere:
                // A sphere cannot be stretched, so the largest axis counts: radius 0.5 under a
                // scale of (1,3,2) becomes 1.5.
                out = phys::Collider::sphere(static_cast<const SphereCollider&>(c).radius() *
                                             std::max({s.x, s.y, s.z}));
                break;
            case ColliderShape::Capsule: {
                const auto& capsule = static_cast<const CapsuleCollider&>(c);
                // The capsule stands along y: height follows the y scale and radius the larger of
                // x and z, since its cross-section stays round.
                out = phys::Collider::capsule(capsule.radius() * std::max(s.x, s.z),
                                              capsule.height() * s.y);
                break;
            }
            case ColliderShape::Mesh: {
                const auto& source = static_cast<const MeshCollider&>(c).mesh();
                if (!source) {
                    error(c.name() + ": a mesh collider has no mesh");
                    return std::nullopt;
                }
                auto mesh = std::make_shared<phys::TriangleMesh>();
                mesh->indices = source->indices;
                // The signed scale is used here, so that a mirrored object gets a mirrored mesh.
                Vec3 ls = t.lossy_scale();
                // The centre is baked into the vertices because this case returns before the
                // offset is set. Vertex (1,0,0) with centre (0,1,0) and a scale of 2 on each axis
                // becomes (2,2,0).
                for (Vec3 v : source->vertices) mesh->vertices.push_back(scale(v + c.center(), ls));
                return phys::Collider::triangles(std::move(mesh));
            }
            case ColliderShape::Plane:
                return phys::Collider::plane(scale(c.center(), t.lossy_scale()));
        }
        if (!frame) {
            // The body already has the object's position and rotation, so only the scaled centre
            // is left to add. Its sign must be kept, or a mirrored collider would sit on the wrong
            // side.
            out.offset.position = scale(c.center(), t.lossy_scale());
        } else {
            Quat inverse = frame->rotation.inverse();
            // The frame is the body's pose, at the centre of mass. With no rotation, a body at
            // (0,1,0) and a collider centre at (0,3,0) in the world give an offset of (0,2,0).
            out.offset.position = inverse * (t.transform_point(c.center()) - frame->position);
            out.offset.rotation = (inverse * t.rotation()).normalized();
        }
        return out;
    }

    // The number is given on first use and then stays with the rigid body, so its main body and
    // followers share it, even when they are rebuilt at different times.
    int family_of(Rigidbody& rb) {
        if (rb.family_ == 0) rb.family_ = next_family++;
        return rb.family_;
    }

    // Makes the body and then its record, and links the components to it. If a shape or the body
    // cannot be made, nothing is linked or recorded, and the next attempt waits until something
    // sets dirty again.
    void create(const Desired& d) {
        Object& pose_object =
            d.kind == BodyKind::Main ? d.rigidbody->object() : d.collider->object();
        const Transform& frame = pose_object.transform();
        const bool main = d.kind == BodyKind::Main;
        // Static and follower bodies stand at their object's origin.
        Vec3 com = main ? d.rigidbody->center_of_mass_ : Vec3{};
        phys::BodyDesc desc;
        desc.colliders.clear();
        desc.pose = body_pose(frame.position(), frame.rotation(), com);
        desc.layer = pose_object.layer();
        desc.trigger = d.trigger;
        std::vector<Collider*> parts = main ? d.members : std::vector{d.collider};
        for (Collider* c : parts) {
            auto shape = shape_of(*c, main ? &desc.pose : nullptr);
            // One unusable shape gives up the whole body instead of building it with part of its
            // colliders.
            if (!shape) return;
            desc.colliders.push_back(*shape);
        }
        BodyProvider* provider = nullptr;
        if (d.kind == BodyKind::Main) {
            Rigidbody& rb = *d.rigidbody;
            desc.motion = rb.kinematic_ ? phys::Motion::Kinematic : phys::Motion::Dynamic;
            desc.mass = rb.mass_;
            desc.linear_drag = rb.linear_drag_;
            desc.angular_drag = rb.angular_drag_;
            desc.angular_factor = rb.angular_factor_;
            desc.friction = rb.friction_;
            desc.restitution = rb.restitution_;
            desc.family = family_of(rb);
            provider = rb.provider_;
        } else if (d.kind == BodyKind::Follower) {
            // A follower is never driven by forces: push_poses() moves it to wherever its object
            // has gone.
            desc.motion = phys::Motion::Kinematic;
            desc.family = family_of(*d.rigidbody);
        }
        phys::BodyId id = provider ? provider->make_body(backend, desc) : backend.add_body(desc);
        if (id == phys::kNoBody) {
            // With a provider a failure is not logged here, since the backend's last error need
            // not be about it.
            if (!provider) error(pose_object.name() + ": " + backend.last_error());
            return;
        }
        Record r;
        r.kind = d.kind;
        r.collider = d.collider;
        r.rigidbody = d.rigidbody;
        r.pose_object = pose_object;
        r.center_of_mass = com;
        r.provider = provider;
        r.trigger = d.trigger;
        // Recording the pose used above keeps the first push from moving a new body that has not
        // moved since.
        r.last_position = frame.position();
        r.last_rotation = frame.rotation();
        r.layer = desc.layer;
        if (d.kind == BodyKind::Main) {
            Rigidbody& rb = *d.rigidbody;
            for (Collider* c : d.members) {
                r.members.emplace_back(c);
                c->member_of_ = id;
            }
            rb.body_ = id;
            // The provider builds the body itself, so the family is set again on the result,
            // whatever the provider did with the description.
            if (provider) backend.set_family(id, desc.family);
            // Motion saved by remove() when the previous body was taken down for a rebuild.
            if (!rb.kinematic_ && rb.carried_velocity_ != Vec3{}) {
                backend.set_velocity(id, rb.carried_velocity_);
            }
            if (!rb.kinematic_ && rb.carried_spin_ != Vec3{}) {
                backend.set_angular_velocity(id, rb.carried_spin_);
            }
            // Cleared for kinematic bodies too, so that old motion cannot come back in a later
            // rebuild.
            rb.carried_velocity_ = rb.carried_spin_ = {};
        } else {
            d.collider->body_ = id;
        }
        records.emplace(id, std::move(r));
        ++records_version;
    }

    // Takes a body out of the world. The other side of each trigger pair it was in hears
    // exit now, while this side's collider still exists.
    void remove(phys::BodyId id, bool keep_velocity) {
        Record* r = find(id);
        if (!r || r->leaving) return;
        // Set before anything else, so that a callback below cannot remove the same body twice.
        r->leaving = true;
        if (r->kind == BodyKind::Main) {
            if (Rigidbody* rb = r->rigidbody.get()) {
                // Must be read while the backend still has the body. Kinematic motion is not
                // carried over.
                if (keep_velocity && backend.motion(id) == phys::Motion::Dynamic) {
                    rb->carried_velocity_ = backend.velocity(id);
                    rb->carried_spin_ = backend.angular_velocity(id);
                }
                // Links are cut before the callbacks run, so a component destroyed by one of them
                // no longer refers to this body.
                rb->body_ = 0;
            }
            for (const Ref<Collider>& m : r->members) {
                // A member may belong to another body by now; its link is cleared only if it still
                // names this one.
                if (Collider* c = m.get(); c && c->member_of_ == id) c->member_of_ = 0;
            }
        } else if (Collider* c = r->collider.get(); c && c->body_ == id) {
            c->body_ = 0;
        }
        if (r->provider) {
            r->provider->release_body(backend, id);
        } else {
            backend.remove_body(id);
        }
        // Must come before the erase: tell_receivers() looks up both records and needs this one to
        // name the collider that is leaving.
        dispatch(backend.take_events());
        records.erase(id);
        ++records_version;
    }

    // Removes whatever still refers to the rigid body, followers included. The ids are collected
    // first because remove() changes the map.
    void remove_parts_of(Rigidbody& rb) {
        std::vector<phys::BodyId> ids;
        for (const auto& [id, r] : records) {
            if (r.rigidbody.get() == &rb) ids.push_back(id);
        }
        for (phys::BodyId id : ids) remove(id, false);
    }

    // ---- poses ----------------------------------------------------------------------------

    void push_poses() {
        const std::uint64_t epoch = world.pose_epoch();
        if (epoch == pushed_epoch && records_version == pushed_records_version) return;
        for (auto& [id, r] : records) {
            if (r.leaving) continue;
            Object* o = r.pose_object.get();
            if (!o) continue;
            if (o->layer() != r.layer) {
                // The new layer is noted even if the backend refuses it, so the error is logged
                // once per change and not on each walk.
                if (!backend.set_layer(id, o->layer()))
                    error(o->name() + ": " + backend.last_error());
                r.layer = o->layer();
            }
            const Transform& t = o->transform();
            const std::uint64_t revision = t.pose_revision();
            if (r.pose_known && revision == r.pose_revision) continue;  // not moved
            r.pose_known = true;
            r.pose_revision = revision;
            Vec3 p = t.position();
            Quat q = t.rotation();
            // The revision may rise although the pose ends up the same; the body is then left
            // alone.
            if (p == r.last_position && q == r.last_rotation) continue;
            r.last_position = p;
            r.last_rotation = q;
            // A static collider moved under a rigid body now belongs to it.
            if (r.kind == BodyKind::Static && r.collider && r.collider->attached_rigidbody())
                dirty = true;
            phys::Pose pose = body_pose(p, q, r.center_of_mass);
            if (backend.motion(id) == phys::Motion::Kinematic) {
                backend.move_kinematic(id, pose);
            } else {
                backend.set_pose(id, pose);
            }
        }
        // Reading the poses above changed none, so the epoch is still the one taken.
        pushed_epoch = epoch;
        pushed_records_version = records_version;
    }

    // The record pointers hold for one write_back(), which neither adds nor removes records.
    struct Moved {
        int depth;
        phys::BodyId id;
        Record* record;
    };
    std::vector<Moved> moved;

    // Copies the poses of dynamic bodies to their objects after a step. Followers are not written:
    // their objects move with the parents, and the next push brings their bodies along.
    void write_back() {
        moved.clear();
        for (auto& [id, r] : records) {
            if (r.kind != BodyKind::Main || r.leaving || !r.pose_object) continue;
            // Kinematic bodies go the other way, from object to body, in push_poses().
            if (backend.motion(id) != phys::Motion::Dynamic) continue;
            moved.push_back({depth_of(*r.pose_object), id, &r});
        }
        // Parents first, so that a child body's pose is not moved again by its parent's; by id
        // within a depth, the order the records give (a stable sort, without its buffer).
        std::sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) {
            return a.depth < b.depth || (a.depth == b.depth && a.id < b.id);
        });
        for (const Moved& m : moved) {
            phys::Pose pose = backend.pose(m.id);
            Transform& t = m.record->pose_object->transform();
            // The inverse of body_pose(): a body at (1,0.5,0), unrotated, with a centre of mass of
            // (0,0.5,0) puts the object at (1,0,0).
            t.set_position(pose.position - pose.rotation * m.record->center_of_mass);
            t.set_rotation(pose.rotation);
        }
        // Poses are read back after the last write, as the transforms report them. Otherwise the
        // next push would take the step's own results, or rounding through a parent, for a move
        // and set the bodies again.
        for (const Moved& m : moved) {
            const Transform& t = m.record->pose_object->transform();
            m.record->last_position = t.position();
            m.record->last_rotation = t.rotation();
            m.record->pose_known = true;
            m.record->pose_revision = t.pose_revision();
        }
    }

    // ---- callbacks ------------------------------------------------------------------------

    void receivers(const Record& r, std::vector<Ref<Component>>& out) {
        out.clear();
        Object* collider_object = nullptr;
        if (Collider* c = r.collider.get()) collider_object = &c->object();
        if (collider_object) {
            for (const auto& c : collider_object->components()) out.emplace_back(c.get());
        }
        if (Rigidbody* rb = r.rigidbody.get(); rb && &rb->object() != collider_object) {
            for (const auto& c : rb->object().components()) out.emplace_back(c.get());
        }
    }

    bool same_body_family(const Record& a, const Record& b) const {
        // Two static bodies both lack a rigid body; the first test keeps them from counting as
        // one.
        return a.rigidbody && a.rigidbody == b.rigidbody;
    }

    // Calls `tell(component, other_collider, other_rigidbody)` for each live, enabled component
    // on `to`'s object, unless `to` is leaving or both are parts of one body. A receiver may
    // destroy anything: everything is re-read through references, and delivery stops once the
    // other collider is gone.
    template <typename Tell>
    void tell_receivers(phys::BodyId to, phys::BodyId from, Tell tell) {
        // A leaving target hears nothing, but a leaving source is accepted: that is how exits
        // reach the other side.
        Record* target = find(to);
        Record* source = find(from);
        if (!target || !source || target->leaving || same_body_family(*target, *source)) return;
        // Copied out of the record, because a receiver may remove the source body and erase the
        // record.
        Ref<Collider> other = source->collider;
        Ref<Rigidbody> other_body = source->rigidbody;
        if (!other) return;
        // A receiver may cause deliveries of its own: each depth has its own list.
        if (receiver_lists.size() <= static_cast<std::size_t>(delivery_depth))
            receiver_lists.resize(static_cast<std::size_t>(delivery_depth) + 1);
        std::vector<Ref<Component>>& list =
            receiver_lists[static_cast<std::size_t>(delivery_depth)];
        receivers(*target, list);
        ++delivery_depth;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Looked up again for each receiver, since the one before may have destroyed this
            // component or the other collider.
            Component* c = list[i].get();
            Collider* o = other.get();
            if (!o) break;
            if (!c || !c->is_active_and_enabled()) continue;
            tell(*c, *o, other_body.get());
        }
        --delivery_depth;
        // Drops the references but keeps the list's room for the next delivery at this depth.
        list.clear();
    }

    void deliver_trigger(phys::TriggerPhase phase, phys::BodyId to, phys::BodyId from) {
        tell_receivers(to, from, [phase](Component& c, Collider& other, Rigidbody*) {
            switch (phase) {
                case phys::TriggerPhase::Enter:
                    c.on_trigger_enter(other);
                    break;
                case phys::TriggerPhase::Stay:
                    c.on_trigger_stay(other);
                    break;
                case phys::TriggerPhase::Exit:
                    c.on_trigger_exit(other);
                    break;
            }
        });
    }

    void deliver_collision(phys::BodyId to, phys::BodyId from, Vec3 point, Vec3 relative) {
        tell_receivers(to, from, [&](Component& c, Collider& other, Rigidbody* other_body) {
            Collision collision;
            collision.collider = &other;
            collision.rigidbody = other_body;
            // A collider on a child reports the object that has the rigid body; without one it
            // reports its own object.
            collision.game_object = other_body ? &other_body->object() : &other.object();
            collision.point = point;
            collision.relative_velocity = relative;
            c.on_collision_enter(collision);
        });
    }

    // Each pair is told in both directions, and triggers come before collisions.
    void dispatch(const phys::StepEvents& events) {
        for (const phys::TriggerEvent& e : events.triggers) {
            deliver_trigger(e.phase, e.trigger, e.other);
            deliver_trigger(e.phase, e.other, e.trigger);
        }
        for (const phys::CollisionEvent& e : events.collisions) {
            // The backend reports a's velocity minus b's; each side hears the other's minus its
            // own.
            deliver_collision(e.a, e.b, e.point, -e.relative_velocity);
            // With a moving at (3,0,0) and b at (1,0,0) the event holds (2,0,0): a hears (-2,0,0)
            // and b hears (2,0,0).
            deliver_collision(e.b, e.a, e.point, e.relative_velocity);
        }
    }

    // Gives null for an unknown id or a body being removed, so queries made inside an exit
    // callback do not return it.
    Collider* collider_of(phys::BodyId id) {
        Record* r = find(id);
        return r && !r->leaving ? r->collider.get() : nullptr;
    }
};

// ---- the system ---------------------------------------------------------------------------

PhysicsSystem& PhysicsSystem::of(World& world) {
    // The system is made when it is first asked for, for instance by the first component that is
    // enabled.
    if (auto* system = world.system<PhysicsSystem>()) return *system;
    return world.add_system<PhysicsSystem>(world);
}

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}

PhysicsSystem::~PhysicsSystem() {
    // Whatever is left (a world torn down without its objects) goes without callbacks.
    for (auto& [id, r] : impl_->records) {
        // Bodies the backend made itself go away with it; those of a provider are handed back
        // while the backend still exists.
        if (r.provider) {
            r.provider->release_body(impl_->backend, id);
        }
    }
}

phys::PhysicsWorld& PhysicsSystem::backend() {
    return impl_->backend;
}

std::uint64_t PhysicsSystem::step_count() const {
    return impl_->backend.step_count();
}

std::size_t PhysicsSystem::body_count() const {
    return impl_->records.size();
}

// Structure comes first, so that the poses go to the bodies that will remain. A push may set dirty
// again, and that rebuild waits for the next sync.
void PhysicsSystem::sync() {
    impl_->sync_structure();
    impl_->push_poses();
}

// The order matters: objects go into the bodies, the backend steps, the results go back to the
// objects, and only then do callbacks run, so they see the poses after the step. The duration
// passed in is not used.
void PhysicsSystem::physics_step(World&, float) {
    sync();
    impl_->backend.step();
    impl_->write_back();
    // Deliveries may remove bodies, which dispatch their own exits on the way: the step's
    // events are held in their own list meanwhile.
    phys::StepEvents events;
    std::swap(events, impl_->step_events);
    impl_->backend.take_events(events);
    impl_->dispatch(events);
    // Hands the list back, so that the next step can reuse its room.
    std::swap(events, impl_->step_events);
}

std::vector<Collider*> PhysicsSystem::overlap_sphere(Vec3 centre, float radius,
                                                     std::uint32_t layer_mask,
                                                     bool include_triggers, QueryBodies bodies) {
    std::vector<Collider*> out;
    overlap_sphere(out, centre, radius, layer_mask, include_triggers, bodies);
    return out;
}

void PhysicsSystem::overlap_sphere(std::vector<Collider*>& out, Vec3 centre, float radius,
                                   std::uint32_t layer_mask, bool include_triggers,
                                   QueryBodies bodies) {
    // The result is emptied first, so the caller's list never keeps hits from an earlier query.
    out.clear();
    sync();
    const bool moving = bodies == QueryBodies::Moving;
    // A static collider just moved under a rigid body stays a static body until the next
    // rebuild: while one is pending, static bodies are tested too and sorted out here.
    const bool skip_static_bodies = moving && !impl_->dirty;
    std::vector<phys::BodyId>& ids = impl_->found_ids;
    impl_->backend.overlap_sphere(ids, centre, radius, layer_mask, include_triggers,
                                  skip_static_bodies);
    // There is one entry per body: a rigid body made of several colliders shows up as its first
    // member.
    for (phys::BodyId id : ids) {
        Collider* c = impl_->collider_of(id);
        if (c && (!moving || c->attached_rigidbody())) out.push_back(c);
    }
}

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                 std::uint32_t layer_mask, bool include_triggers,
                                                 QueryBodies bodies) {
    Vec3 dir = direction.normalized();
    // The negated comparison also rejects a distance that is not a number. Infinity is refused
    // because the end point below would not be finite.
    if (dir == Vec3{} || !(max_distance > 0) || !std::isfinite(max_distance)) return std::nullopt;
    sync();
    const bool moving = bodies == QueryBodies::Moving;
    // As for the sphere: while a rebuild is pending, static bodies are tested too.
    const bool skip_static_bodies = moving && !impl_->dirty;
    // The backend takes two end points: from (0,1,0) along (0,0,5) with a distance of 10 the ray
    // ends at (0,1,10), as the direction's length does not count.
    auto hit = impl_->backend.raycast(origin, origin + dir * max_distance, layer_mask,
                                      include_triggers, skip_static_bodies);
    if (!hit) return std::nullopt;
    Collider* c = impl_->collider_of(hit->body);
    if (!c || (moving && !c->attached_rigidbody())) return std::nullopt;
    return RaycastHit{c, hit->point, hit->normal, hit->distance};
}

void PhysicsSystem::set_layers_collide(int a, int b, bool collide) {
    if (a < 0 || a >= phys::kLayerCount || b < 0 || b >= phys::kLayerCount) {
        impl_->error("layers must be 0..31, not " + std::to_string(a) + " and " +
                     std::to_string(b));
        return;
    }
    impl_->backend.set_layers_collide(a, b, collide);
}

bool PhysicsSystem::layers_collide(int a, int b) const {
    return impl_->backend.layers_collide(a, b);
}

// ---- what the components tell the system --------------------------------------------------

namespace {
// Unlike of(), this does not create the system, so disabling or destroying a component cannot
// bring one into being.
PhysicsSystem* existing_system(World& world) {
    return world.system<PhysicsSystem>();
}
}  // namespace

void PhysicsSystem::collider_enabled(Collider& c) {
    auto& list = impl_->colliders;
    // A collider is listed once, even if it is enabled while still on the list.
    if (std::find(list.begin(), list.end(), &c) == list.end()) list.emplace_back(c);
    // This only reports. The collider stays listed, and desired_bodies() passes over it for as
    // long as a rigid body owns it.
    if (static_only(c) && c.attached_rigidbody()) {
        const char* kind = c.shape() == ColliderShape::Mesh ? "mesh" : "plane";
        impl_->error(c.name() + ": a " + kind +
                     " collider serves static ground only; it is left out");
    }
    impl_->dirty = true;
}

// A collider has either a body of its own or a place in a rigid body's. In the second case the
// whole body goes, and the next sync builds it again from the colliders that remain.
void PhysicsSystem::collider_gone(Collider& c, bool keep_velocity) {
    if (c.body_) impl_->remove(c.body_, false);
    if (c.member_of_) impl_->remove(c.member_of_, keep_velocity);
    // After changed() the collider is still enabled, so it stays listed and the next sync makes
    // its body with the new values.
    if (!c.is_active_and_enabled()) std::erase(impl_->colliders, &c);
    impl_->dirty = true;
}

void PhysicsSystem::rigidbody_enabled(Rigidbody& rb) {
    auto& list = impl_->rigidbodies;
    if (std::find(list.begin(), list.end(), &rb) == list.end()) list.emplace_back(rb);
    impl_->dirty = true;
}

void PhysicsSystem::rigidbody_gone(Rigidbody& rb, bool keep_velocity) {
    // The main body goes first, then the followers. Each removal sends its exits at once, before
    // this returns.
    if (rb.body_) impl_->remove(rb.body_, keep_velocity);
    impl_->remove_parts_of(rb);
    if (!rb.is_active_and_enabled()) std::erase(impl_->rigidbodies, &rb);
    impl_->dirty = true;
}

// ---- components ---------------------------------------------------------------------------

void Rigidbody::on_enable() {
    PhysicsSystem::of(world()).rigidbody_enabled(*this);
}

void Rigidbody::on_disable() {
    if (auto* system = existing_system(world())) system->rigidbody_gone(*this, false);
    // An earlier removal for a rebuild may have left saved motion; a rigid body that is enabled
    // again starts at rest.
    carried_velocity_ = carried_spin_ = {};
}

void Rigidbody::on_destroy() {
    if (auto* system = existing_system(world())) {
        system->rigidbody_gone(*this, false);
        // Taken off the list whatever its enabled state, since rigidbody_gone() leaves one that
        // still counts as enabled.
        std::erase(system->impl_->rigidbodies, this);
    }
}

void Collider::on_enable() {
    PhysicsSystem::of(world()).collider_enabled(*this);
}

void Collider::on_disable() {
    // The velocity is kept, so that a rigid body losing one of several colliders goes on moving
    // once it is rebuilt.
    if (auto* system = existing_system(world())) system->collider_gone(*this, true);
}

void Collider::on_destroy() {
    if (auto* system = existing_system(world())) {
        system->collider_gone(*this, true);
        std::erase(system->impl_->colliders, this);
    }
}

void Collider::changed() {
    // A disabled collider has no body to replace; enabling it later reads the values it has then.
    if (!is_active_and_enabled()) return;
    if (auto* system = existing_system(world())) system->collider_gone(*this, true);
}

void set_body_provider(Rigidbody& rb, BodyProvider* provider) {
    if (rb.provider_ == provider) return;
    // The old body is given up before the provider changes, without keeping its velocity. The next
    // sync builds one through the new provider, or directly in the backend if that is null.
    if (auto* system = existing_system(rb.world())) system->rigidbody_gone(rb, false);
    rb.provider_ = provider;
}

}  // namespace tg
