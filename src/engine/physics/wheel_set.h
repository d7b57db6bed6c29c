#pragma once
// Engine-internal: a ray-cast wheel set on one chassis body, stepped as an action of the
// world. Its rays skip the chassis itself, the coupled partner and every trigger. It does
// nothing while the chassis is kinematic or disabled.
#include <btBulletDynamicsCommon.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_types.h"

namespace tg::phys {

class WheelRaycaster : public btVehicleRaycaster {
  public:
    WheelRaycaster(btDynamicsWorld& world, const btRigidBody& chassis)
        : world_(world), chassis_(chassis) {}
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override;
    void set_partner(const btCollisionObject* partner) { partner_ = partner; }

  private:
    btDynamicsWorld& world_;
    const btRigidBody& chassis_;
    const btCollisionObject* partner_ = nullptr;
};

// False, with the reason in *error, when a wheel's radius or suspension length is unusable.
bool wheels_usable(const std::vector<WheelParams>& wheels, std::string* error);

// The dynamic, never-sleeping body a wheel set rides on; kNoBody, with the world's reason in
// *error, when the world refuses it.
BodyId add_chassis_body(PhysicsWorld& world, const std::vector<Collider>& colliders, float mass,
                        int layer, const Pose& pose, std::string* error);

class WheelSet : public btActionInterface {
  public:
    // `prepare` runs every step before the wheels are updated, to set forces and brakes.
    WheelSet(PhysicsWorld& world, BodyId chassis, std::function<void(float dt)> prepare);
    ~WheelSet() override;
    WheelSet(const WheelSet&) = delete;
    WheelSet& operator=(const WheelSet&) = delete;

    int add(const WheelParams& wheel, const SuspensionParams& suspension);
    btRaycastVehicle& vehicle() { return *vehicle_; }
    const btRaycastVehicle& vehicle() const { return *vehicle_; }
    btRigidBody& chassis() const { return *chassis_; }
    void set_partner(const btCollisionObject* partner) { raycaster_.set_partner(partner); }

    bool simulated() const;       // dynamic and enabled
    float forward_speed() const;  // m/s along the chassis's forward axis
    Vec3 forward() const;
    Vec3 up() const;
    bool grounded() const;  // any wheel touches the ground
    int wheel_count() const { return vehicle_->getNumWheels(); }
    Pose wheel_pose(int index) const;
    // Suspension force of the last step, 0 while the wheel is off the ground.
    float wheel_load(int index) const;

    void updateAction(btCollisionWorld* world, btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

  private:
    PhysicsWorld& world_;
    BodyId chassis_id_;
    btRigidBody* chassis_;
    WheelRaycaster raycaster_;
    btRaycastVehicle::btVehicleTuning tuning_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    std::function<void(float)> prepare_;
};

}  // namespace tg::phys
