#pragma once
// A heavy truck on ray-cast wheels: engine, a forward / neutral / reverse gearbox, throttle,
// brake and speed-sensitive steering. The chassis is an ordinary body of the physics world
// (kinematic switch, drag, layer and triggers all apply); while it is kinematic the truck
// stands still whatever the inputs, and drives on when released.
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_types.h"

namespace tg::phys {

class WheelSet;
class TrailerDynamics;

enum class Gear { Forward, Neutral, Reverse };

struct TruckParams {
    float mass = 9000.0f;
    int layer = 8;
    std::vector<Collider> colliders = default_colliders();  // placed around the centre of mass
    std::vector<WheelParams> wheels = default_wheels();
    SuspensionParams suspension;

    float max_engine_torque = 1000.0f;  // N m
    float forward_ratio = 7.5f;         // engine to wheel, all gears in one
    float reverse_ratio = 7.5f;
    float governed_speed_kmh = 95.0f;  // the drive force fades out over the band below it
    float governor_band_kmh = 10.0f;
    float max_reverse_kmh = 20.0f;
    float max_brake_force = 8000.0f;     // N per wheel at full brake
    float rolling_resistance = 0.008f;   // share of each wheel's load
    float drag_area = 5.0f;              // drag coefficient x frontal area, m^2
    float max_steer_deg = 35.0f;         // at walking pace
    float high_speed_steer_deg = 10.0f;  // at steer_fade_kmh and above
    float steer_fade_kmh = 90.0f;
    float steer_rate = 2.5f;            // steering input units per second
    Vec3 hitch_point{0, 0.25f, -1.6f};  // the fifth wheel, chassis frame

    static std::vector<Collider> default_colliders();
    static std::vector<WheelParams> default_wheels();
};

class TruckDynamics {
  public:
    // Null, with the reason in *error, when the parameters are unusable. The truck must go before
    // the world does.
    static std::unique_ptr<TruckDynamics> create(PhysicsWorld& world, const TruckParams& params,
                                                 const Pose& pose, std::string* error = nullptr);
    ~TruckDynamics();
    TruckDynamics(const TruckDynamics&) = delete;
    TruckDynamics& operator=(const TruckDynamics&) = delete;

    BodyId body() const { return body_; }
    const TruckParams& params() const { return params_; }

    void set_engine_on(bool on) { engine_on_ = on; }
    bool engine_on() const { return engine_on_; }
    void set_gear(Gear gear) { gear_ = gear; }
    Gear gear() const { return gear_; }
    // Inputs are clamped to their ranges; a value that is not a number counts as 0.
    void set_throttle(float value);  // 0..1
    void set_brake(float value);     // 0..1
    void set_steer(float value);     // -1 (left) .. 1 (right)
    float throttle() const { return throttle_; }
    float brake() const { return brake_; }
    float steer() const { return steer_; }
    // False (and no change) for a negative or non-finite torque.
    bool set_max_engine_torque(float newton_metres);
    float max_engine_torque() const { return max_torque_; }

    float speed_kmh() const;  // signed: negative when rolling backwards
    bool grounded() const;
    Vec3 up() const;
    int wheel_count() const;
    Pose wheel_pose(int index) const;
    float steer_angle_deg() const { return steer_angle_deg_; }
    float steer_limit_deg() const;  // at the current speed
    Vec3 hitch_point_world() const;
    TrailerDynamics* trailer() const { return trailer_; }

  private:
    friend class TrailerDynamics;
    TruckDynamics(PhysicsWorld& world, const TruckParams& params, BodyId body);
    void prepare(float dt);
    void apply_steering(float dt, float speed_kmh);
    float steer_limit_at(float speed_kmh) const;
    float drive_force(float speed_kmh) const;
    void apply_air_drag(float dt);

    PhysicsWorld& world_;
    TruckParams params_;
    BodyId body_ = kNoBody;
    std::unique_ptr<WheelSet> wheels_;
    TrailerDynamics* trailer_ = nullptr;
    bool engine_on_ = false;
    Gear gear_ = Gear::Neutral;
    float throttle_ = 0, brake_ = 0, steer_ = 0;
    float steer_input_ = 0;  // rate-limited towards steer_
    float steer_angle_deg_ = 0;
    float max_torque_ = 0;
};

}  // namespace tg::phys
