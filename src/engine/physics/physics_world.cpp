/*
 * Keeps a Bullet dynamics world behind integer body and joint ids, so callers pass descriptions
 * and ids and get poses, query hits and events back. add_body validates a description, builds
 * shapes and a rigid body, and puts it in the world; step advances one fixed step and then turns
 * Bullet's contact manifolds into trigger and collision events, which pile up until take_events
 * drains them. Bullet filters pairs and sorts bodies into lists when a body is added, so changes
 * of layer, family or motion take the body out, alter it and put it back, its joints following
 * along. Pair lists from the previous step decide what counts as new.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/bullet_convert.h"

namespace tg::phys {
namespace {

// Bits kept in each collision object's second user index, read by the pair filter.
constexpr int kFlagTrigger = 1;
constexpr int kFlagStatic = 2;
constexpr int kFlagDynamic = 4;

// A new solid pair counts as touching once its closest points are this near; an existing
// pair keeps touching while its manifold holds points, so resting contacts never flicker.
constexpr float kTouchDistance = 0.01f;

constexpr float kGravity = -9.81f;

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(Vec3 v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}
bool finite(Quat q) {
    return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}

// Layer 31 lands on the sign bit and gives a negative int. That is harmless because groups and
// masks are only tested for non-zero bits, not compared by size.
int group_of(int layer) {
    return static_cast<int>(1u << layer);
}

// Bullet applies damping as v *= (1 - d)^dt; a rate k per second is d = 1 - e^-k.
float damping_of(float rate_per_second) {
    // Rate 0 gives 0, so speed is kept; rate 2 gives about 0.865, so about 13.5% of the speed is
    // left after one second. For rates of zero or more the result stays within 0..1, the range
    // Bullet clamps damping to.
    return 1.0f - std::exp(-rate_per_second);
}

// Pairs the world simulates: layers that collide, never two static bodies, and solid pairs
// only when one side is dynamic (kinematic and static solids do not act on each other).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // Both directions must agree: each side's group bit has to be in the other side's mask.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        // Zero means no family. Two bodies sharing a positive family are dropped before the
        // trigger test, so a trigger does not report members of its own family either.
        int family = o0->getUserIndex3();
        if (family > 0 && family == o1->getUserIndex3()) return false;
        int fa = o0->getUserIndex2();
        int fb = o1->getUserIndex2();
        // Tested before the trigger rule, so a static trigger reports kinematic and dynamic bodies
        // but not static ones.
        if ((fa & kFlagStatic) && (fb & kFlagStatic)) return false;
        if ((fa | fb) & kFlagTrigger) return true;
        // A kinematic solid carries none of the three flags: two of them give 0 and are dropped,
        // while a kinematic and a dynamic one give 4 and pass.
        return ((fa | fb) & kFlagDynamic) != 0;
    }
};

// Reads the collision flag that apply_motion sets from the body's trigger field, so it also works
// on objects taken from a manifold or a query.
bool is_trigger_object(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// The shared filter of ray and sphere queries. Unlike PairFilter it looks one way only: the
// object's layer bit must be in the query's mask, and the object's own mask plays no part. Objects
// without a positive id are passed over, so a hit always names a body.
bool query_accepts(const btBroadphaseProxy* proxy, std::uint32_t layer_mask,
                   bool include_triggers) {
    if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & layer_mask)) return false;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (PhysicsWorld::id_of(object) == kNoBody) return false;
    return include_triggers || !is_trigger_object(object);
}

bool is_static_proxy(const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return (object->getUserIndex2() & kFlagStatic) != 0;
}

// Gathers the ids of objects that a probe shape touches. Bullet calls back once per contact point,
// so ids may repeat here; overlap_sphere removes the repeats afterwards.
struct SphereOverlap : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    std::uint32_t layer_mask;
    bool include_triggers;
    bool moving_only;
    std::vector<BodyId>& ids;

    SphereOverlap(const btCollisionObject* p, std::uint32_t mask, bool triggers, bool moving,
                  std::vector<BodyId>& out)
        : probe(p), layer_mask(mask), include_triggers(triggers), moving_only(moving), ids(out) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Only static bodies are turned away; kinematic ones count as moving even while they stand
        // still.
        if (moving_only && is_static_proxy(proxy)) return false;
        return query_accepts(proxy, layer_mask, include_triggers);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports points of shapes that are near but still apart. A positive distance
        // is such a gap; exactly 0 counts as overlap.
        if (point.getDistance() > 0) return 0;
        // The probe can come as either of the two objects, so the other one is picked by comparing
        // pointers.
        const btCollisionObject* other = w0->getCollisionObject();
        if (other == probe) other = w1->getCollisionObject();
        ids.push_back(PhysicsWorld::id_of(other));
        return 0;
    }
};

// Keeps the nearest hit, as its base class does, and adds the layer, trigger and static filters
// before a shape is tested.
struct FilteredClosestRay : btCollisionWorld::ClosestRayResultCallback {
    std::uint32_t layer_mask;
    bool include_triggers;
    bool moving_only;

    FilteredClosestRay(const btVector3& from, const btVector3& to, std::uint32_t mask,
                       bool triggers, bool moving)
        : ClosestRayResultCallback(from, to),
          layer_mask(mask),
          include_triggers(triggers),
          moving_only(moving) {
        // Makes Bullet cast against convex shapes with its GJK caster instead of the default
        // sub-simplex one. The flag is added to those already set by the base.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (moving_only && is_static_proxy(proxy)) return false;
        return query_accepts(proxy, layer_mask, include_triggers);
    }
};

// Bullet follows the indices without checking them, so each must lie inside the vertex list. Six
// indices make two triangles and pass; seven are refused. An empty vertex list fails too, since no
// index can then be in range.
bool valid_mesh(const TriangleMesh* mesh) {
    if (!mesh || mesh->indices.empty() || mesh->indices.size() % 3 != 0) return false;
    for (int i : mesh->indices) {
        if (i < 0 || static_cast<size_t>(i) >= mesh->vertices.size()) return false;
    }
    return std::all_of(mesh->vertices.begin(), mesh->vertices.end(),
                       [](Vec3 v) { return finite(v); });
}

// Compared exactly, so even a tiny offset sends add_body down the compound route, which costs a
// wrapper shape but honours the offset.
bool is_identity(const Pose& p) {
    return p.position == Vec3{} && p.rotation == Quat{};
}

}  // namespace

// Velocities of the dynamic bodies as a step begins, ascending by id: a collision reports
// the speed of the impact, not what the solver left of it.
struct VelocityBefore {
    BodyId id;
    btVector3 linear;
    btVector3 angular;
};

// Groups the Bullet objects on the heap, since they hold pointers to each other and must not move.
struct PhysicsWorld::Bullet {
    std::vector<VelocityBefore> velocities_before;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // The world stores the addresses of the four members passed here, so they are declared before
    // it: built earlier and destroyed later.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
};

// The settings asked for, next to the Bullet objects that carry them out. The settings survive
// while the body is out of the world and are applied again when it returns.
struct PhysicsWorld::Body {
    BodyId id = kNoBody;
    Motion motion = Motion::Static;
    bool trigger = false;
    int layer = 0;
    // Kept while a body is kinematic, when Bullet is given mass 0, so turning it dynamic again
    // restores the old mass.
    float mass = 1.0f;
    float linear_drag = 0.0f;
    // Stored because Bullet sets both dampings in one call; changing one needs the other's current
    // value.
    float angular_drag = 0.0f;
    bool never_sleep = false;
    // What the caller asked for, whereas in_world tells whether Bullet holds the body right now. A
    // disabled body is never inserted.
    bool enabled = true;
    bool in_world = false;
    // While set, remove_body refuses to delete this body.
    bool removal_locked = false;
    // Declared in the order they depend on each other, so each goes before what it uses:
    // triangle data, Bullet's view of it, the shapes (children first, the body's own
    // shape last), the body.
    std::vector<std::shared_ptr<const TriangleMesh>> meshes;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> mesh_views;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btRigidBody> rigid;

    // Valid only after add_shape has run. The last entry is the body's own shape because add_body
    // appends the compound after its children.
    btCollisionShape* shape() const { return shapes.back().get(); }

    // Appends the Bullet shape for one collider and returns a pointer that shapes owns. The
    // pointer stays good as the vector grows, since only the owning pointers move. The collider's
    // offset is not applied here; add_body does that through a compound.
    btCollisionShape* add_shape(const Collider& c) {
        switch (c.type) {
            case ShapeType::Box:
                shapes.push_back(std::make_unique<btBoxShape>(to_bt(c.half_extents)));
                break;
            case ShapeType::Sphere:
                shapes.push_back(std::make_unique<btSphereShape>(c.radius));
                break;
            case ShapeType::Capsule:
                // The collider's height is the full height, while Bullet wants only the part
                // between the two cap centres. Height 1.8 with radius 0.3 gives 1.2; height 0.5
                // with the same radius would give -0.1 and is held at 0, which leaves a sphere.
                shapes.push_back(std::make_unique<btCapsuleShape>(
                    c.radius, std::max(0.0f, c.height - 2 * c.radius)));
                break;
            case ShapeType::Mesh: {
                // Sharing ownership keeps the triangles alive as long as the body, whatever the
                // caller does with its own pointer.
                meshes.push_back(c.mesh);
                // The strides tell Bullet how far apart entries lie: three ints per triangle and
                // one Vec3 per vertex, read as consecutive floats starting at x. Six indices make
                // a count of 2.
                auto& m = *c.mesh;
                // Bullet reads the data in place; it is never written through.
                mesh_views.push_back(std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(m.indices.size() / 3), const_cast<int*>(m.indices.data()),
                    static_cast<int>(3 * sizeof(int)), static_cast<int>(m.vertices.size()),
                    const_cast<float*>(&m.vertices.data()->x), static_cast<int>(sizeof(Vec3))));
                // The tree over the triangles is built right here from the current vertices, with
                // quantized bounds, so the mesh must not change afterwards.
                shapes.push_back(
                    std::make_unique<btBvhTriangleMeshShape>(mesh_views.back().get(), true));
                break;
            }
            case ShapeType::Plane:
                // An endless plane through the local origin, facing up the y axis. Its height and
                // tilt come from the collider's offset and the body's pose.
                shapes.push_back(std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0));
                break;
        }
        return shapes.back().get();
    }
};

// The constraint refers to both rigid bodies, so it must be destroyed before either; remove_body
// erases a body's joints first.
struct PhysicsWorld::Joint {
    BodyId a = kNoBody;
    BodyId b = kNoBody;
    std::unique_ptr<btPoint2PointConstraint> constraint;
    // True only while both bodies are in the world as well; otherwise the joint waits here
    // unattached.
    bool in_world = false;
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()) {
    layer_masks_.fill(kAllLayers);
    bullet_->world.setGravity({0, kGravity, 0});
    // Set before the first body is added, so no pair slips in unfiltered.
    bullet_->world.getPairCache()->setOverlapFilterCallback(&bullet_->filter);
    // Only moving bodies refresh their bounds each step; teleports refresh their own.
    bullet_->world.setForceUpdateAllAabbs(false);
}

// The world holds plain pointers, so everything is taken out before it is freed: constraints
// first, because they refer to the bodies, then the bodies.
PhysicsWorld::~PhysicsWorld() {
    for (auto& [id, joint] : joints_) {
        if (joint->in_world) bullet_->world.removeConstraint(joint->constraint.get());
    }
    joints_.clear();
    for (auto& [id, body] : bodies_) {
        if (body->in_world) bullet_->world.removeRigidBody(body->rigid.get());
    }
    bodies_.clear();
    body_index_.clear();
}

// The index holds plain pointers to bodies owned by bodies_, and add_body and remove_body update
// the two together. Unknown ids give null, which callers must test unless a joint vouches for the
// body.
PhysicsWorld::Body* PhysicsWorld::find(BodyId id) const {
    auto it = body_index_.find(id);
    return it == body_index_.end() ? nullptr : it->second;
}

// Returning false lets a bool method report and leave in one statement; methods with other result
// types call it and return their own empty value.
bool PhysicsWorld::fail(std::string message) {
    last_error_ = "physics: " + std::move(message);
    return false;
}

// Runs before anything is built or an id is spent, so a refused description changes only the last
// error.
bool PhysicsWorld::valid(const BodyDesc& desc) {
    if (desc.colliders.empty()) return fail("a body needs at least one collider");
    for (const Collider& c : desc.colliders) {
        if (c.type == ShapeType::Mesh) {
            if (!valid_mesh(c.mesh.get()))
                return fail("a mesh needs whole triangles of finite vertices");
            // Bullet's triangle tree shape is meant for bodies that do not move. The rule holds
            // for the body's whole life, because set_kinematic refuses static bodies.
            if (desc.motion != Motion::Static)
                return fail("a mesh collider serves static bodies only");
            continue;
        }
        if (c.type == ShapeType::Plane) {
            if (desc.motion != Motion::Static)
                return fail("a plane collider serves static bodies only");
            if (!finite(c.offset.position) || !finite(c.offset.rotation))
                return fail("a plane's place must be finite");
            continue;
        }
        // Height is not required to be positive, since add_shape copes with a capsule shorter than
        // its caps. All sizes must still be finite, so a box with an infinite radius is refused
        // although it has no use for one.
        bool ok = c.type == ShapeType::Box
                      ? c.half_extents.x > 0 && c.half_extents.y > 0 && c.half_extents.z > 0
                      : c.radius > 0;
        if (!ok || !finite(c.half_extents) || !finite(c.radius) || !finite(c.height) ||
            !finite(c.offset.position) || !finite(c.offset.rotation)) {
            return fail("collider sizes must be positive and finite");
        }
    }
    // Written as a negated test so that NaN, which fails every comparison, is refused too. A
    // static body's mass is ignored.
    if (desc.motion != Motion::Static && !(desc.mass > 0 && finite(desc.mass))) {
        return fail("a moving body needs a positive mass");
    }
    // Also guards the shift in group_of and the index into layer_masks_.
    if (desc.layer < 0 || desc.layer >= kLayerCount) return fail("layer must be 0..31");
    if (!(desc.linear_drag >= 0 && finite(desc.linear_drag)) ||
        !(desc.angular_drag >= 0 && finite(desc.angular_drag))) {
        return fail("drag must be zero or positive");
    }
    // A squared length under 1e-12 means a rotation shorter than 1e-6, too short to normalize: (0,
    // 0, 0, 1e-7) gives 1e-14 and is refused.
    if (!finite(desc.pose.position) || !finite(desc.pose.rotation) ||
        dot(desc.pose.rotation, desc.pose.rotation) < 1e-12f) {
        return fail("body pose must be finite with a non-zero rotation");
    }
    return true;
}

// Builds the body fully before the world sees it and returns its id, or kNoBody with the error set
// when the description is refused.
BodyId PhysicsWorld::add_body(const BodyDesc& desc) {
    if (!valid(desc)) return kNoBody;
    auto body = std::make_unique<Body>();
    body->id = next_id_++;
    body->motion = desc.motion;
    body->trigger = desc.trigger;
    body->layer = desc.layer;
    body->mass = desc.motion == Motion::Static ? 0.0f : desc.mass;
    body->linear_drag = desc.linear_drag;
    body->angular_drag = desc.angular_drag;
    body->never_sleep = desc.never_sleep;

    // One centred collider serves as the body's shape directly; several colliders, or one with an
    // offset, need a compound to hold their places.
    if (desc.colliders.size() == 1 && is_identity(desc.colliders.front().offset)) {
        body->add_shape(desc.colliders.front());
    } else {
        auto compound = std::make_unique<btCompoundShape>();
        for (const Collider& c : desc.colliders) {
            // The compound keeps only a plain pointer to the child, so the child goes into shapes
            // too, and the compound itself is appended last.
            btCollisionShape* child = body->add_shape(c);
            compound->addChildShape(to_bt(Pose{c.offset.position, c.offset.rotation.normalized()}),
                                    child);
        }
        body->shapes.push_back(std::move(compound));
    }

    // Starts with mass 0 and no motion state: apply_motion sets the real mass, and the world
    // transform inside the rigid body is the only pose kept.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body->shape());
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_startWorldTransform = to_bt(Pose{desc.pose.position, desc.pose.rotation.normalized()});
    body->rigid = std::make_unique<btRigidBody>(info);
    // The link back from Bullet's objects to ids, read by id_of in queries and events.
    body->rigid->setUserIndex(body->id);
    body->rigid->setUserIndex3(std::max(0, desc.family));
    // A factor of 0 on an axis stops torques and contacts from turning the body about it; 1 leaves
    // it free.
    body->rigid->setAngularFactor(to_bt(desc.angular_factor));
    body->rigid->setDamping(damping_of(body->linear_drag), damping_of(body->angular_drag));
    apply_motion(*body);

    BodyId id = body->id;
    // Taken before the move below, which leaves the local pointer empty.
    Body& ref = *body;
    bodies_.emplace(id, std::move(body));
    body_index_.emplace(id, &ref);
    insert_into_world(ref);
    return id;
}

// Derives mass, collision flags and filter flags from the body's motion and trigger fields, and
// brings it to rest. Call it while the body is out of the world, because gravity and Bullet's list
// of moving bodies are settled on insertion.
void PhysicsWorld::apply_motion(Body& body) {
    btRigidBody& rb = *body.rigid;
    // Clears only the three flags decided here; whatever else Bullet has set is kept.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    int filter_flags = body.trigger ? kFlagTrigger : 0;
    if (body.motion == Motion::Dynamic) {
        btVector3 inertia(0, 0, 0);
        body.shape()->calculateLocalInertia(body.mass, inertia);
        rb.setMassProps(body.mass, inertia);
        filter_flags |= kFlagDynamic;
    } else {
        rb.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // A kinematic body carries both the static and the kinematic flag, but not kFlagStatic, so
        // the pair filter can still tell it from a static one.
        if (body.motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (body.motion == Motion::Static) filter_flags |= kFlagStatic;
    }
    if (body.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb.setCollisionFlags(flags);
    rb.setUserIndex2(filter_flags);
    // Setting the mass changes only the local inertia; this turns it into world axes using the
    // current rotation.
    rb.updateInertiaTensor();
    rb.setLinearVelocity({0, 0, 0});
    rb.setAngularVelocity({0, 0, 0});
    rb.clearForces();
    // Bullet derives a kinematic body's velocity from the gap between this transform and the world
    // transform. Making them equal keeps an old pose from showing up as sudden speed.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.setInterpolationLinearVelocity({0, 0, 0});
    rb.setInterpolationAngularVelocity({0, 0, 0});
}

// Does nothing for a body already inside or disabled, so callers may ask freely. Activation is set
// after adding, because Bullet puts bodies with the static flag to sleep as it adds them.
void PhysicsWorld::insert_into_world(Body& body) {
    if (body.in_world || !body.enabled) return;
    btRigidBody* rb = body.rigid.get();
    // Bullet copies group and mask into the broadphase proxy here, so later changes to the layer
    // matrix reach a body only when it is added again.
    bullet_->world.addRigidBody(rb, group_of(body.layer),
                                static_cast<int>(layer_masks_[body.layer]));
    body.in_world = true;
    if (body.motion == Motion::Kinematic || (body.motion == Motion::Dynamic && body.never_sleep)) {
        // A sleeping kinematic body would be skipped when Bullet derives velocities from moves, so
        // it is kept awake for good.
        rb->forceActivationState(DISABLE_DEACTIVATION);
    } else if (body.motion == Motion::Dynamic) {
        // Forced, because the ordinary call cannot leave DISABLE_DEACTIVATION, which a formerly
        // kinematic body still has. The activate call then also resets the sleep timer.
        rb->forceActivationState(ACTIVE_TAG);
        rb->activate(true);
    }
    // Comes after in_world is set, since a joint attaches only when both its bodies report being
    // inside.
    attach_joints_of(body.id);
}

// Joints go first, so no constraint acts on a body the world no longer holds. The event pairs are
// left alone on purpose: a body put straight back is not reported as entering or colliding anew.
void PhysicsWorld::take_out_of_world(Body& body) {
    if (!body.in_world) return;
    detach_joints_of(body.id);
    bullet_->world.removeRigidBody(body.rigid.get());
    body.in_world = false;
}

// Adds each waiting joint of this body whose other end is inside too. With two bodies inserted one
// after the other, the first call passes the joint over and the second attaches it.
void PhysicsWorld::attach_joints_of(BodyId id) {
    for (auto& [joint_id, joint] : joints_) {
        if (joint->in_world || (joint->a != id && joint->b != id)) continue;
        // Not tested for null: a joint cannot outlive its bodies, because remove_body erases both
        // together.
        Body* a = find(joint->a);
        Body* b = find(joint->b);
        if (!a->in_world || !b->in_world) continue;
        // The true turns off collisions between the two joined bodies while the joint is attached.
        bullet_->world.addConstraint(joint->constraint.get(), true);
        joint->in_world = true;
        a->rigid->activate(true);
        b->rigid->activate(true);
    }
}

void PhysicsWorld::detach_joints_of(BodyId id) {
    for (auto& [joint_id, joint] : joints_) {
        if (!joint->in_world || (joint->a != id && joint->b != id)) continue;
        bullet_->world.removeConstraint(joint->constraint.get());
        joint->in_world = false;
        // Both ends are woken, or a sleeping body that hung from the joint would stay in mid-air.
        find(joint->a)->rigid->activate(true);
        find(joint->b)->rigid->activate(true);
    }
}

// For bodies that vanish rather than get re-added. Trigger pairs get their Exit at once and are
// erased, so the next step does not report it again. Contact pairs go silently, as collisions have
// no end event, and a returning body can collide anew. Erasing keeps both lists sorted, which the
// later searches need.
void PhysicsWorld::forget_pairs_of(BodyId id) {
    for (auto it = trigger_pairs_.begin(); it != trigger_pairs_.end();) {
        if (it->first == id || it->second == id) {
            pending_.triggers.push_back({TriggerPhase::Exit, it->first, it->second});
            it = trigger_pairs_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(contact_pairs_, [id](const Pair& p) { return p.first == id || p.second == id; });
}

// The order matters: pairs while the id still means something, then the world, then the joints
// that refer to the rigid body, then the index, and the owner last.
bool PhysicsWorld::remove_body(BodyId id) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->removal_locked) return fail("body " + std::to_string(id) + " belongs to a vehicle");
    forget_pairs_of(id);
    take_out_of_world(*body);
    std::erase_if(joints_, [id](const auto& entry) {
        return entry.second->a == id || entry.second->b == id;
    });
    body_index_.erase(id);
    bodies_.erase(id);
    return true;
}

bool PhysicsWorld::has_body(BodyId id) const {
    return find(id) != nullptr;
}

// Disabling keeps the body, its settings and its joints, but takes it out of the world with Exit
// events for its triggers. Asking for the present state succeeds without doing anything.
bool PhysicsWorld::set_enabled(BodyId id, bool on) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->enabled == on) return true;
    body->enabled = on;
    if (on) {
        insert_into_world(*body);
    } else {
        forget_pairs_of(id);
        take_out_of_world(*body);
    }
    return true;
}

bool PhysicsWorld::enabled(BodyId id) const {
    Body* body = find(id);
    return body && body->enabled;
}

void PhysicsWorld::set_removal_locked(BodyId id, bool locked) {
    if (Body* body = find(id)) body->removal_locked = locked;
}

// Switches between kinematic and dynamic. The body comes to rest on the way, because apply_motion
// clears its velocities; a disabled body is changed but stays out.
bool PhysicsWorld::set_kinematic(BodyId id, bool kinematic) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->motion == Motion::Static) {
        return fail("body " + std::to_string(id) + " is static and has no rigid body");
    }
    Motion wanted = kinematic ? Motion::Kinematic : Motion::Dynamic;
    if (body->motion == wanted) return true;
    // Bullet fixes a body's lists and gravity when it is added: take it out, change it,
    // put it back.
    bool was_in_world = body->in_world;
    take_out_of_world(*body);
    body->motion = wanted;
    apply_motion(*body);
    if (was_in_world) insert_into_world(*body);
    return true;
}

bool PhysicsWorld::is_kinematic(BodyId id) const {
    return motion(id) == Motion::Kinematic;
}

// An unknown id reads as Static, so callers that must tell the two apart need has_body.
Motion PhysicsWorld::motion(BodyId id) const {
    Body* body = find(id);
    return body ? body->motion : Motion::Static;
}

bool PhysicsWorld::is_trigger(BodyId id) const {
    Body* body = find(id);
    return body && body->trigger;
}

// A kinematic body only stores the new mass, which takes effect when it turns dynamic.
bool PhysicsWorld::set_mass(BodyId id, float mass) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->motion == Motion::Static) return fail("a static body has no mass");
    if (!(mass > 0 && finite(mass))) return fail("mass must be positive");
    body->mass = mass;
    if (body->motion == Motion::Dynamic) {
        btVector3 inertia(0, 0, 0);
        body->shape()->calculateLocalInertia(mass, inertia);
        body->rigid->setMassProps(mass, inertia);
        body->rigid->updateInertiaTensor();
        // Bullet stores gravity as a force for the mass at the time. Going from mass 1 to 10
        // without this would leave a force of 9.81 and an acceleration of only 0.981. A body
        // outside gets its gravity when it is added.
        if (body->in_world) body->rigid->setGravity({0, kGravity, 0});
    }
    return true;
}

float PhysicsWorld::mass(BodyId id) const {
    Body* body = find(id);
    return body ? body->mass : 0.0f;
}

bool PhysicsWorld::set_linear_drag(BodyId id, float rate) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (!(rate >= 0 && finite(rate))) return fail("drag must be zero or positive");
    body->linear_drag = rate;
    body->rigid->setDamping(damping_of(rate), damping_of(body->angular_drag));
    return true;
}

float PhysicsWorld::linear_drag(BodyId id) const {
    Body* body = find(id);
    return body ? body->linear_drag : 0.0f;
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
    Body* body = find(id);
    return body ? from_bt(body->rigid->getLinearVelocity()) : Vec3{};
}

// Replaces the velocity rather than adding to it, and wakes the body, since a sleeping one would
// not move.
bool PhysicsWorld::set_velocity(BodyId id, Vec3 v) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->motion != Motion::Dynamic) return fail("only a dynamic body takes a velocity");
    if (!finite(v)) return fail("velocity must be finite");
    body->rigid->setLinearVelocity(to_bt(v));
    body->rigid->activate(true);
    return true;
}

Vec3 PhysicsWorld::angular_velocity(BodyId id) const {
    Body* body = find(id);
    return body ? from_bt(body->rigid->getAngularVelocity()) : Vec3{};
}

bool PhysicsWorld::set_angular_velocity(BodyId id, Vec3 w) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->motion != Motion::Dynamic) return fail("only a dynamic body takes a velocity");
    if (!finite(w)) return fail("angular velocity must be finite");
    body->rigid->setAngularVelocity(to_bt(w));
    body->rigid->activate(true);
    return true;
}

bool PhysicsWorld::apply_impulse(BodyId id, Vec3 impulse) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (!finite(impulse)) return fail("impulse must be finite");
    if (body->motion != Motion::Dynamic) return true;  // no effect, as on any infinite mass
    // Applied at the centre of mass, so it adds no spin: an impulse of 10 on mass 5 changes the
    // speed by 2.
    body->rigid->applyCentralImpulse(to_bt(impulse));
    body->rigid->activate(true);
    return true;
}

Pose PhysicsWorld::pose(BodyId id) const {
    Body* body = find(id);
    return body ? from_bt(body->rigid->getWorldTransform()) : Pose{};
}

// A teleport: the body appears at the new pose without sweeping through the space between. A
// dynamic body keeps its velocity, a kinematic one is stopped.
bool PhysicsWorld::set_pose(BodyId id, const Pose& p) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (!finite(p.position) || !finite(p.rotation) || dot(p.rotation, p.rotation) < 1e-12f) {
        return fail("pose must be finite with a non-zero rotation");
    }
    btTransform t = to_bt(Pose{p.position, p.rotation.normalized()});
    btRigidBody& rb = *body->rigid;
    rb.setWorldTransform(t);
    // Moved along with the world transform, so the next step sees no distance to turn into a
    // kinematic velocity.
    rb.setInterpolationWorldTransform(t);
    if (body->motion == Motion::Kinematic) {
        rb.setLinearVelocity({0, 0, 0});
        rb.setAngularVelocity({0, 0, 0});
    }
    if (body->in_world) {
        // The step refreshes bounds only for active bodies, so a moved static or sleeping one
        // would otherwise still be found at its old place.
        bullet_->world.updateSingleAabb(&rb);
        if (body->motion == Motion::Dynamic) rb.activate(true);
    }
    return true;
}

// Unlike set_pose, leaves the interpolation transform behind, so the move pushes what it meets.
// With a step of 0.02 s, a shift of 0.1 gives a speed of 5. Several calls before one step count as
// a single move to the last pose.
bool PhysicsWorld::move_kinematic(BodyId id, const Pose& p) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (body->motion != Motion::Kinematic) return fail("only a kinematic body is moved");
    if (!finite(p.position) || !finite(p.rotation) || dot(p.rotation, p.rotation) < 1e-12f) {
        return fail("pose must be finite with a non-zero rotation");
    }
    // The world transform alone: the next step derives the velocity from the move.
    body->rigid->setWorldTransform(to_bt(Pose{p.position, p.rotation.normalized()}));
    return true;
}

// The layer takes effect by re-adding, since the proxy keeps the old group and mask. A disabled
// body only stores it for its next insertion.
bool PhysicsWorld::set_layer(BodyId id, int layer) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    if (layer < 0 || layer >= kLayerCount) return fail("layer must be 0..31");
    if (body->layer == layer) return true;
    bool was_in_world = body->in_world;
    take_out_of_world(*body);
    body->layer = layer;
    if (was_in_world) insert_into_world(*body);
    return true;
}

int PhysicsWorld::layer(BodyId id) const {
    Body* body = find(id);
    return body ? body->layer : 0;
}

bool PhysicsWorld::set_family(BodyId id, int family) {
    Body* body = find(id);
    if (!body) return fail("no body " + std::to_string(id));
    // Negative values mean no family, the same as 0, so they are folded before the comparison.
    family = std::max(0, family);
    if (body->rigid->getUserIndex3() == family) return true;
    // Pairs already found were filtered under the old family: find them again.
    bool was_in_world = body->in_world;
    take_out_of_world(*body);
    body->rigid->setUserIndex3(family);
    if (was_in_world) insert_into_world(*body);
    return true;
}

int PhysicsWorld::family(BodyId id) const {
    Body* body = find(id);
    return body ? body->rigid->getUserIndex3() : 0;
}

// Keeps the matrix symmetric: for layers 2 and 5 it changes bit 5 of mask 2 and bit 2 of mask 5.
// With a equal to b both lines touch the same bit, which does no harm.
void PhysicsWorld::set_layers_collide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        fail("layer must be 0..31");
        return;
    }
    // One direction is enough to test because the matrix is symmetric, and leaving early spares
    // re-adding the bodies of both layers.
    if (layers_collide(a, b) == collide) return;
    if (collide) {
        layer_masks_[a] |= 1u << b;
        layer_masks_[b] |= 1u << a;
    } else {
        layer_masks_[a] &= ~(1u << b);
        layer_masks_[b] &= ~(1u << a);
    }
    reinsert_layers(a, b);
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (layer_masks_[a] >> b) & 1u;
}

// Existing pairs were filtered with the old matrix: re-add the bodies of both layers so
// their pairs are found again under the new one.
void PhysicsWorld::reinsert_layers(int a, int b) {
    // Re-adding changes neither the map nor its order, so it can be done during the walk.
    for (auto& [id, body] : bodies_) {
        if (!body->in_world || (body->layer != a && body->layer != b)) continue;
        take_out_of_world(*body);
        insert_into_world(*body);
    }
}

std::vector<BodyId> PhysicsWorld::overlap_sphere(Vec3 center, float radius,
                                                 std::uint32_t layer_mask, bool include_triggers,
                                                 bool moving_only) const {
    std::vector<BodyId> out;
    overlap_sphere(out, center, radius, layer_mask, include_triggers, moving_only);
    return out;
}

// Fills the caller's vector so its memory can be reused between calls. It is cleared first, so bad
// input gives an empty result, not an old one.
void PhysicsWorld::overlap_sphere(std::vector<BodyId>& out, Vec3 center, float radius,
                                  std::uint32_t layer_mask, bool include_triggers,
                                  bool moving_only) const {
    out.clear();
    if (!(radius > 0) || !finite(radius) || !finite(center)) return;
    btSphereShape sphere(radius);
    // A throwaway object that is never added to the world, so the test leaves no pairs or events
    // behind.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(center)));
    SphereOverlap result(&probe, layer_mask, include_triggers, moving_only, out);
    bullet_->world.contactTest(&probe, result);
    // Sorting puts repeated ids side by side for unique and gives callers an order by id that does
    // not depend on Bullet's.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Finds the nearest accepted hit on the segment. Bad input and a miss both give nullopt; a segment
// shorter than 1e-6 has no usable direction.
std::optional<RayHit> PhysicsWorld::raycast(Vec3 from, Vec3 to, std::uint32_t layer_mask,
                                            bool include_triggers, bool moving_only) const {
    if (!finite(from) || !finite(to) || distance(from, to) < 1e-6f) return std::nullopt;
    FilteredClosestRay result(to_bt(from), to_bt(to), layer_mask, include_triggers, moving_only);
    bullet_->world.rayTest(to_bt(from), to_bt(to), result);
    if (!result.hasHit()) return std::nullopt;
    // Bullet gives the hit as a fraction of the segment: 0.25 on a segment of length 8 is a
    // distance of 2.
    return RayHit{id_of(result.m_collisionObject), from_bt(result.m_hitPointWorld),
                  from_bt(result.m_hitNormalWorld.normalized()),
                  result.m_closestHitFraction * distance(from, to)};
}

// Ties a point of one body to a point of the other, each pivot in its own body's local frame. The
// bodies must exist but need not be enabled; the joint then waits until both are in the world.
JointId PhysicsWorld::add_ball_joint(BodyId a, Vec3 pivot_in_a, BodyId b, Vec3 pivot_in_b,
                                     int solver_iterations) {
    Body* body_a = find(a);
    Body* body_b = find(b);
    if (!body_a || !body_b || a == b) {
        fail("a joint needs two different existing bodies");
        return kNoJoint;
    }
    if (!finite(pivot_in_a) || !finite(pivot_in_b)) {
        fail("joint pivots must be finite");
        return kNoJoint;
    }
    auto joint = std::make_unique<Joint>();
    joint->a = a;
    joint->b = b;
    joint->constraint = std::make_unique<btPoint2PointConstraint>(
        *body_a->rigid, *body_b->rigid, to_bt(pivot_in_a), to_bt(pivot_in_b));
    // Zero or less keeps the solver's usual iteration count for this joint.
    if (solver_iterations > 0) joint->constraint->setOverrideNumSolverIterations(solver_iterations);
    JointId id = next_joint_id_++;
    joints_.emplace(id, std::move(joint));
    // One end is enough, as the call checks both bodies of each joint it finds.
    attach_joints_of(a);
    return id;
}

bool PhysicsWorld::remove_joint(JointId id) {
    auto it = joints_.find(id);
    if (it == joints_.end()) return fail("no joint " + std::to_string(id));
    Joint& joint = *it->second;
    if (joint.in_world) bullet_->world.removeConstraint(joint.constraint.get());
    // The bodies may have been resting on the joint, so they are woken to react to its loss.
    find(joint.a)->rigid->activate(true);
    find(joint.b)->rigid->activate(true);
    joints_.erase(it);
    return true;
}

bool PhysicsWorld::has_joint(JointId id) const {
    return joints_.count(id) != 0;
}

// The distance between the two pivots in world space, 0 when the joint holds exactly. It is worked
// out from the poses, so it also answers for a joint that is not attached.
std::optional<float> PhysicsWorld::joint_error(JointId id) const {
    auto it = joints_.find(id);
    if (it == joints_.end()) return std::nullopt;
    const btPoint2PointConstraint& c = *it->second->constraint;
    btVector3 in_a = c.getRigidBodyA().getCenterOfMassTransform() * c.getPivotInA();
    btVector3 in_b = c.getRigidBodyB().getCenterOfMassTransform() * c.getPivotInB();
    return (in_a - in_b).length();
}

// Velocities must be saved before the simulation, since the solver changes them, and events
// gathered after it, when the manifolds are up to date.
void PhysicsWorld::step() {
    auto& before = bullet_->velocities_before;
    before.clear();
    for (const auto& [id, body] : bodies_) {
        if (!body->in_world || body->motion != Motion::Dynamic) continue;
        // Walking bodies_ in id order keeps this list sorted for the binary search in
        // velocity_before_step.
        before.push_back({id, body->rigid->getLinearVelocity(), body->rigid->getAngularVelocity()});
    }
    // Zero substeps makes Bullet advance exactly once by the time given, without collecting
    // leftover time for interpolation.
    bullet_->world.stepSimulation(kFixedStep, 0, kFixedStep);
    ++step_count_;
    collect_events();
}

StepEvents PhysicsWorld::take_events() {
    StepEvents out = std::move(pending_);
    pending_ = {};
    return out;
}

// Swaps the emptied vectors with the pending ones, so both sides keep their memory and no event is
// copied.
void PhysicsWorld::take_events(StepEvents& out) {
    out.triggers.clear();
    out.collisions.clear();
    std::swap(out.triggers, pending_.triggers);
    std::swap(out.collisions, pending_.collisions);
}

// Velocity of a body's material point at a contact: linear plus angular cross arm. Linear (0, -3,
// 0), angular (0, 0, 2) and arm (1, 0, 0) give (0, -1, 0). The object must be a rigid body.
btVector3 PhysicsWorld::velocity_before_step(const btCollisionObject* object,
                                             const btVector3& at) const {
    const btRigidBody* rb = btRigidBody::upcast(object);
    btVector3 arm = at - rb->getCenterOfMassPosition();
    const auto& before = bullet_->velocities_before;
    BodyId id = id_of(object);
    auto it = std::lower_bound(before.begin(), before.end(), id,
                               [](const VelocityBefore& v, BodyId key) { return v.id < key; });
    // Only dynamic bodies are saved. A static or kinematic one falls through to its current
    // velocity, which for a kinematic body is the one derived from its move.
    if (it == before.end() || it->id != id) return rb->getVelocityInLocalPoint(arm);
    return it->linear + it->angular.cross(arm);
}

// Asks about the previous step: contact_pairs_ is replaced only at the end of collect_events. It
// must stay sorted for this search.
bool PhysicsWorld::touching_before(const Pair& pair) const {
    return std::binary_search(contact_pairs_.begin(), contact_pairs_.end(), pair);
}

// Reads the manifolds into this step's trigger and contact lists, compares them with the lists of
// the step before, and then stores them as the new past. The working vectors are members so that
// their memory is reused.
void PhysicsWorld::collect_events() {
    std::vector<Pair>& triggers_now = triggers_now_;
    std::vector<Touch>& contacts_now = contacts_now_;
    triggers_now.clear();
    contacts_now.clear();
    btCollisionDispatcher& dispatcher = bullet_->dispatcher;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        // A manifold exists as soon as two bounds overlap; without points the shapes themselves do
        // not meet.
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        BodyId a = id_of(o0);
        BodyId b = id_of(o1);
        if (a == kNoBody || b == kNoBody) continue;
        // The smallest distance is the deepest point, and it alone stands for the manifold.
        int deepest = 0;
        for (int p = 1; p < count; ++p) {
            if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance()) {
                deepest = p;
            }
        }
        const btManifoldPoint& point = m->getContactPoint(deepest);
        bool ta = is_trigger_object(o0);
        bool tb = is_trigger_object(o1);
        if (ta || tb) {
            // Triggers need real overlap, so merely touching at distance 0 is not enough.
            if (point.getDistance() >= 0) continue;
            // Gives each pair one spelling whatever order Bullet uses: the trigger comes first, or
            // the smaller id when both are triggers. Trigger 9 with body 4 gives (9, 4), triggers
            // 9 and 4 give (4, 9).
            if (ta && tb) {
                triggers_now.push_back({std::min(a, b), std::max(a, b)});
            } else {
                triggers_now.push_back(ta ? Pair{a, b} : Pair{b, a});
            }
            continue;
        }
        Pair pair{std::min(a, b), std::max(a, b)};
        // At 0.015 apart a new pair is passed over, while a pair that touched last step is kept.
        if (point.getDistance() > kTouchDistance && !touching_before(pair)) continue;
        btVector3 at = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
        // Taken in id order to match the pair, so the relative velocity is first minus second. If
        // body 3 falls at 5 onto static body 8 it points down; with the ids exchanged it points
        // up.
        btVector3 v1 = velocity_before_step(a < b ? o0 : o1, at);
        btVector3 v2 = velocity_before_step(a < b ? o1 : o0, at);
        contacts_now.push_back({pair, from_bt(at), from_bt(v1 - v2), contacts_now.size()});
    }

    // set_difference and unique both need sorted input, and a compound can bring the same pair
    // several times.
    std::sort(triggers_now.begin(), triggers_now.end());
    triggers_now.erase(std::unique(triggers_now.begin(), triggers_now.end()), triggers_now.end());
    // With (1,5) and (1,6) before and (1,6) and (1,7) now, (1,7) entered and (1,5) left.
    triggers_entered_.clear();
    std::set_difference(triggers_now.begin(), triggers_now.end(), trigger_pairs_.begin(),
                        trigger_pairs_.end(), std::back_inserter(triggers_entered_));
    triggers_left_.clear();
    std::set_difference(trigger_pairs_.begin(), trigger_pairs_.end(), triggers_now.begin(),
                        triggers_now.end(), std::back_inserter(triggers_left_));
    for (const Pair& p : triggers_entered_)
        pending_.triggers.push_back({TriggerPhase::Enter, p.first, p.second});
    // Covers all present pairs, so one that has just entered gets an Enter and a Stay in the same
    // step.
    for (const Pair& p : triggers_now)
        pending_.triggers.push_back({TriggerPhase::Stay, p.first, p.second});
    for (const Pair& p : triggers_left_)
        pending_.triggers.push_back({TriggerPhase::Exit, p.first, p.second});
    trigger_pairs_.swap(triggers_now);

    // A pair met by several manifolds (parts of a compound) counts by its first one.
    // (Sorted by pair, then by the order found: as a stable sort, without its buffer.)
    std::sort(contacts_now.begin(), contacts_now.end(), [](const Touch& x, const Touch& y) {
        return x.pair < y.pair || (x.pair == y.pair && x.order < y.order);
    });
    contacts_now.erase(std::unique(contacts_now.begin(), contacts_now.end(),
                                   [](const Touch& x, const Touch& y) { return x.pair == y.pair; }),
                       contacts_now.end());
    // A collision is reported only on the step a pair starts touching, and must be decided before
    // contact_pairs_ is overwritten below.
    for (const Touch& touch : contacts_now) {
        if (!touching_before(touch.pair)) {
            pending_.collisions.push_back(
                {touch.pair.first, touch.pair.second, touch.point, touch.relative_velocity});
        }
    }
    contact_pairs_.clear();
    // Taken from the sorted list, so the order that touching_before relies on carries over.
    for (const Touch& touch : contacts_now) contact_pairs_.push_back(touch.pair);
}

// Bodies and joints added or removed directly through this reference bypass the in_world flags, so
// changes to those should go through the methods above.
btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() {
    return bullet_->world;
}

// The pointer stays good while the body is disabled or re-added, and ends with remove_body.
btRigidBody* PhysicsWorld::bullet_body(BodyId id) const {
    Body* body = find(id);
    return body ? body->rigid.get() : nullptr;
}

// Bullet's user index is -1 until set, so objects not made by add_body, such as the query probe,
// come out as kNoBody, as does null.
BodyId PhysicsWorld::id_of(const btCollisionObject* object) {
    int id = object ? object->getUserIndex() : kNoBody;
    return id > 0 ? id : kNoBody;
}

}  // namespace tg::phys
