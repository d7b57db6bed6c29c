/*
 * Drives a Bullet ray-cast vehicle as an action of the physics world. Each step enters through
 * updateAction(), which runs the owner's callback and then updates the vehicle; that update casts
 * the wheel rays through WheelRaycaster and pushes on the chassis. The pose, load and ground
 * queries read what the last update left in the wheel infos. The world and the chassis body are
 * only borrowed, so both must outlive the wheel set.
 */
#include "engine/physics/wheel_set.h"

#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/bullet_convert.h"

namespace tg::phys {
namespace {

// The closest hit that a tyre can stand on: not its own chassis, not the coupled partner,
// not a trigger, and only on layers the chassis collides with.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* chassis;
    const btCollisionObject* partner;
    int layer_mask;

    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* own,
             const btCollisionObject* other, int mask)
        : ClosestRayResultCallback(from, to), chassis(own), partner(other), layer_mask(mask) {
        // Bullet's default ray test against convex shapes is the sub-simplex cast; this flag
        // selects the GJK cast instead.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    // Runs before the exact shape test, so a rejected object cannot hide the ground behind it.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == chassis || object == partner) return false;
        if (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        // Only the object's group is tested against the chassis mask: with mask 6, group 4 is hit
        // and group 1 is passed through.
        return (proxy->m_collisionFilterGroup & layer_mask) != 0;
    }
};

}  // namespace

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to,
                              btVehicleRaycasterResult& result) {
    const btBroadphaseProxy* own = chassis_.getBroadphaseHandle();
    // A body has a broadphase handle only while it is in the world; without one, -1 sets every bit
    // and no layer is filtered out.
    int mask = own ? own->m_collisionFilterMask : -1;
    WheelRay ray(from, to, &chassis_, partner_, mask);
    world_.rayTest(from, to, ray);
    // Null tells the vehicle that this wheel is in the air.
    if (!ray.hasHit()) return nullptr;
    result.m_hitPointInWorld = ray.m_hitPointWorld;
    result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
    // Bullet scales this by rest length plus radius: 0.8 * (0.45 + 0.52) = 0.776, less the radius
    // 0.52, leaves a suspension length of 0.256.
    result.m_distFraction = ray.m_closestHitFraction;
    return const_cast<btCollisionObject*>(ray.m_collisionObject);
}

bool wheels_usable(const std::vector<WheelParams>& wheels, std::string* error) {
    for (const WheelParams& w : wheels) {
        // The negated comparisons also catch NaN, which fails every comparison; the sum catches
        // infinities.
        if (!(w.radius > 0) || !(w.rest_length > 0) || !std::isfinite(w.radius + w.rest_length)) {
            if (error) *error = "vehicle: wheel radius and suspension length must be positive";
            return false;
        }
    }
    return true;
}

BodyId add_chassis_body(PhysicsWorld& world, const std::vector<Collider>& colliders, float mass,
                        int layer, const Pose& pose, std::string* error) {
    BodyDesc desc;
    desc.colliders = colliders;
    desc.motion = Motion::Dynamic;
    desc.mass = mass;
    desc.layer = layer;
    desc.pose = pose;
    // Bullet does not move a sleeping body, so a chassis that dozed off would ignore its wheels.
    desc.never_sleep = true;
    BodyId body = world.add_body(desc);
    if (body == kNoBody && error) *error = world.last_error();
    return body;
}

WheelSet::WheelSet(PhysicsWorld& world, BodyId chassis, std::function<void(float)> prepare)
    : world_(world),
      chassis_id_(chassis),
      chassis_(world.bullet_body(chassis)),
      raycaster_(world.bullet_world(), *chassis_),
      prepare_(std::move(prepare)) {
    // The vehicle keeps pointers to the chassis and the ray caster, so both are set up before it.
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning_, chassis_, &raycaster_);
    // Axis indices for right, up and forward: x, y, z.
    vehicle_->setCoordinateSystem(0, 1, 2);
    world_.bullet_world().addAction(this);
}

WheelSet::~WheelSet() {
    // The world holds a plain pointer to this action and would call it after its death.
    world_.bullet_world().removeAction(this);
}

int WheelSet::add(const WheelParams& params, const SuspensionParams& s) {
    // Down and axle directions in the chassis frame. Bullet takes a wheel's forward as up cross
    // axle: (0,1,0) x (-1,0,0) = (0,0,1), the chassis's +z.
    btWheelInfo& w = vehicle_->addWheel(to_bt(params.connection), {0, -1, 0}, {-1, 0, 0},
                                        params.rest_length, params.radius, tuning_, params.steered);
    w.m_suspensionStiffness = s.stiffness;
    w.m_wheelsDampingCompression = s.compression_damping;
    w.m_wheelsDampingRelaxation = s.relaxation_damping;
    w.m_frictionSlip = s.friction_slip;
    w.m_rollInfluence = s.roll_influence;
    // Bullet wants centimetres here: 0.25 m becomes 25.
    w.m_maxSuspensionTravelCm = s.max_travel * 100.0f;
    w.m_maxSuspensionForce = s.max_force;
    return vehicle_->getNumWheels() - 1;
}

bool WheelSet::simulated() const {
    return world_.enabled(chassis_id_) && world_.motion(chassis_id_) == Motion::Dynamic;
}

Vec3 WheelSet::forward() const {
    return from_bt(chassis_->getCenterOfMassTransform().getBasis() * btVector3(0, 0, 1));
}

Vec3 WheelSet::up() const {
    return from_bt(chassis_->getCenterOfMassTransform().getBasis() * btVector3(0, 1, 0));
}

float WheelSet::forward_speed() const {
    // Signed: negative in reverse, and a purely sideways slide counts as 0.
    return dot(from_bt(chassis_->getLinearVelocity()), forward());
}

bool WheelSet::grounded() const {
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        if (vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact) return true;
    }
    return false;
}

Pose WheelSet::wheel_pose(int index) const {
    if (index < 0 || index >= vehicle_->getNumWheels()) return {};
    // Bullet's wheel transform update clears the wheel's ground contact, which the next step's
    // drive and grip read: keep what the last step found.
    btWheelInfo& wheel = vehicle_->getWheelInfo(index);
    const btWheelInfo::RaycastInfo contact = wheel.m_raycastInfo;
    vehicle_->updateWheelTransform(index, false);
    wheel.m_raycastInfo = contact;
    return from_bt(wheel.m_worldTransform);
}

float WheelSet::wheel_load(int index) const {
    const btWheelInfo& w = vehicle_->getWheelInfo(index);
    return w.m_raycastInfo.m_isInContact ? w.m_wheelsSuspensionForce : 0.0f;
}

void WheelSet::updateAction(btCollisionWorld*, btScalar dt) {
    // The callback is skipped too, so no forces are set on a chassis that is not being simulated.
    if (!simulated()) return;
    // Must come first: updateVehicle() reads the engine forces, brakes and steering set here.
    prepare_(dt);
    vehicle_->updateVehicle(dt);
}

}  // namespace tg::phys
