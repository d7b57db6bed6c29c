#pragma once
// A semi-trailer on its own ray-cast axle. Uncoupled it stands on its landing legs; coupled,
// its kingpin is held on the truck's fifth wheel by a ball joint, the legs are up and its
// brakes follow the truck's brake pedal.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_types.h"

namespace tg::phys {

class WheelSet;
class TruckDynamics;

struct TrailerParams {
    float mass = 12000.0f;
    int layer = 0;
    std::vector<Collider> colliders = default_colliders();
    std::vector<WheelParams> wheels = default_wheels();
    std::vector<WheelParams> legs = default_legs();
    SuspensionParams suspension{60.0f, 4.6f, 7.7f};
    SuspensionParams leg_suspension{150.0f, 7.3f, 12.2f, 0.1f};
    Vec3 kingpin{0, -0.66f, 3.8f};     // chassis frame
    float max_brake_force = 10000.0f;  // N per wheel at full brake
    float rolling_resistance = 0.008f;
    int hitch_solver_iterations = 20;

    static std::vector<Collider> default_colliders();
    static std::vector<WheelParams> default_wheels();
    static std::vector<WheelParams> default_legs();
};

class TrailerDynamics {
  public:
    // Null, with the reason in *error, when the parameters are unusable. The trailer must go before
    // the world does.
    static std::unique_ptr<TrailerDynamics> create(PhysicsWorld& world, const TrailerParams& params,
                                                   const Pose& pose, std::string* error = nullptr);
    ~TrailerDynamics();
    TrailerDynamics(const TrailerDynamics&) = delete;
    TrailerDynamics& operator=(const TrailerDynamics&) = delete;

    BodyId body() const { return body_; }
    const TrailerParams& params() const { return params_; }

    // Couples where the two stand now: the joint is made at the truck's fifth wheel as it is,
    // so nothing jumps. False, with last_error(), if either is already coupled.
    bool couple(TruckDynamics& truck);
    void decouple();
    bool coupled() const { return truck_ != nullptr; }
    TruckDynamics* truck() const { return truck_; }
    // Distance between the truck's and the trailer's hitch points; none while uncoupled.
    std::optional<float> hitch_error() const;
    Vec3 kingpin_world() const;
    bool legs_down() const { return legs_down_; }
    const std::string& last_error() const { return last_error_; }

    float speed_kmh() const;
    Vec3 up() const;
    Vec3 forward() const;
    bool grounded() const;
    int wheel_count() const {
        return static_cast<int>(params_.wheels.size());
    }  // legs not included
    Pose wheel_pose(int index) const;

  private:
    TrailerDynamics(PhysicsWorld& world, const TrailerParams& params, BodyId body);
    void prepare(float dt);
    void set_legs(bool down);

    PhysicsWorld& world_;
    TrailerParams params_;
    BodyId body_ = kNoBody;
    std::unique_ptr<WheelSet> wheels_;
    TruckDynamics* truck_ = nullptr;
    JointId hitch_ = kNoJoint;
    bool legs_down_ = true;
    std::string last_error_;
};

}  // namespace tg::phys
