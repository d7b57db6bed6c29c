/*
 * Drives a truck by turning stored inputs into wheel forces, brakes and steering angles. The
 * setters only record clamped values; prepare(), handed to the WheelSet as a callback, applies
 * them in turn: steering, drive force, then push or brake for each wheel, and air drag last.
 * Wheels are added in the order of params_.wheels, so one index serves both the parameters and the
 * Bullet vehicle. The link to a trailer is written by TrailerDynamics, and the destructor here
 * asks the trailer to undo it.
 */
#include "engine/physics/truck_dynamics.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/trailer_dynamics.h"
#include "engine/physics/wheel_set.h"

namespace tg::phys {
namespace {

constexpr float kAirDensity = 1.2f;
constexpr float kReverseGovernorBandKmh = 5.0f;

// The finite check comes first because std::clamp would pass a NaN through. Infinity also becomes
// 0 rather than the upper limit, so a broken input releases the control.
float clamp_input(float value, float low, float high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0f;
}

Collider box_at(Vec3 half, Vec3 centre) {
    Collider c;
    c.half_extents = half;
    c.offset.position = centre;
    return c;
}

// At least one driven wheel is a precondition of the later maths: prepare() divides by the number
// of driven wheels and drive_force() by a driven wheel's radius. An empty list fails here too.
bool usable(const std::vector<WheelParams>& wheels, std::string* error) {
    if (!wheels_usable(wheels, error)) return false;
    if (std::none_of(wheels.begin(), wheels.end(), [](const WheelParams& w) { return w.driven; })) {
        if (error) *error = "vehicle: a truck needs at least one driven wheel";
        return false;
    }
    return true;
}

}  // namespace

// Frame rails low at the back for the fifth wheel (narrow, so that a trailer's landing legs
// stand beside them) and a tall cab in front; the centre of mass
// sits low in the frame, which keeps the truck upright in hard turns.
std::vector<Collider> TruckParams::default_colliders() {
    // The two boxes meet at z = 0.9. The top of the rails, y = 0.25, is also the height of the
    // default hitch_point.
    return {box_at({0.5f, 0.25f, 2.1f}, {0, 0, -1.2f}),
            box_at({1.25f, 1.3f, 1.2f}, {0, 0.85f, 2.1f})};
}

// A steered front axle and two driven rear axles.
std::vector<WheelParams> TruckParams::default_wheels() {
    std::vector<WheelParams> wheels;
    for (float x : {-1.05f, 1.05f}) wheels.push_back({{x, 0, 2.2f}, 0.52f, 0.45f, true, false});
    for (float z : {-1.0f, -2.3f}) {
        for (float x : {-1.0f, 1.0f}) wheels.push_back({{x, 0, z}, 0.52f, 0.45f, false, true});
    }
    return wheels;
}

std::unique_ptr<TruckDynamics> TruckDynamics::create(PhysicsWorld& world, const TruckParams& params,
                                                     const Pose& pose, std::string* error) {
    if (!usable(params.wheels, error)) return nullptr;
    // Written as negated comparisons so that NaN is rejected as well. Zero torque is accepted,
    // zero ratios are not.
    if (!(params.max_engine_torque >= 0) || !(params.forward_ratio > 0) ||
        !(params.reverse_ratio > 0)) {
        if (error) *error = "vehicle: torque and gear ratios must be positive";
        return nullptr;
    }
    BodyId body = add_chassis_body(world, params.colliders, params.mass, params.layer, pose, error);
    if (body == kNoBody) return nullptr;
    return std::unique_ptr<TruckDynamics>(new TruckDynamics(world, params, body));
}

TruckDynamics::TruckDynamics(PhysicsWorld& world, const TruckParams& params, BodyId body)
    : world_(world), params_(params), body_(body), max_torque_(params.max_engine_torque) {
    world_.set_removal_locked(body_, true);
    wheels_ = std::make_unique<WheelSet>(world_, body_, [this](float dt) { prepare(dt); });
    for (const WheelParams& w : params_.wheels) wheels_->add(w, params_.suspension);
}

TruckDynamics::~TruckDynamics() {
    // Must come first: the trailer holds a pointer to this truck and its chassis, and decouple()
    // still reaches into wheels_. It also clears trailer_.
    if (trailer_) trailer_->decouple();
    wheels_.reset();
    world_.set_removal_locked(body_, false);
    world_.remove_body(body_);
}

void TruckDynamics::set_throttle(float value) {
    throttle_ = clamp_input(value, 0, 1);
}
void TruckDynamics::set_brake(float value) {
    brake_ = clamp_input(value, 0, 1);
}
void TruckDynamics::set_steer(float value) {
    steer_ = clamp_input(value, -1, 1);
}

bool TruckDynamics::set_max_engine_torque(float newton_metres) {
    if (!(newton_metres >= 0) || !std::isfinite(newton_metres)) return false;
    // drive_force() reads max_torque_, so the change takes effect at the next prepare(), while
    // params() keeps reporting the torque given at creation.
    max_torque_ = newton_metres;
    return true;
}

float TruckDynamics::speed_kmh() const {
    return wheels_->forward_speed() * 3.6f;
}
bool TruckDynamics::grounded() const {
    return wheels_->grounded();
}
Vec3 TruckDynamics::up() const {
    return wheels_->up();
}
int TruckDynamics::wheel_count() const {
    return wheels_->wheel_count();
}
Pose TruckDynamics::wheel_pose(int index) const {
    return wheels_->wheel_pose(index);
}

float TruckDynamics::steer_limit_deg() const {
    return steer_limit_at(speed_kmh());
}

// Linear fade on the absolute speed, so reversing is limited alike. With the defaults, 45 km/h
// gives t = 0.5 and 35 + (10 - 35) * 0.5 = 22.5 degrees; from 90 km/h on it stays at 10.
float TruckDynamics::steer_limit_at(float speed_kmh) const {
    float t = std::clamp(std::abs(speed_kmh) / params_.steer_fade_kmh, 0.0f, 1.0f);
    return params_.max_steer_deg + (params_.high_speed_steer_deg - params_.max_steer_deg) * t;
}

Vec3 TruckDynamics::hitch_point_world() const {
    return from_bt(wheels_->chassis().getCenterOfMassTransform() * to_bt(params_.hitch_point));
}

void TruckDynamics::prepare(float dt) {
    float speed = wheels_->forward_speed();
    apply_steering(dt, speed * 3.6f);
    float force = drive_force(speed * 3.6f);
    int driven = static_cast<int>(std::count_if(params_.wheels.begin(), params_.wheels.end(),
                                                [](auto& w) { return w.driven; }));
    btRaycastVehicle& vehicle = wheels_->vehicle();
    for (int i = 0; i < wheel_count(); ++i) {
        float load = wheels_->wheel_load(i);
        float rolling = params_.rolling_resistance * load;
        // A non-zero force implies a released brake pedal, since drive_force() returns 0 while
        // braking; clearing the wheel's brake below therefore loses no braking.
        if (params_.wheels[i].driven && force != 0) {
            // The wheel model does not scale a pure forward push by grip: cap it here.
            float grip = 2.0f * params_.suspension.friction_slip * load;
            // The force is shared equally: 14423 N over four driven wheels is about 3606 N each. A
            // wheel with no load gets no push.
            float push = std::clamp(force / driven, -grip, grip);
            // Rolling resistance opposes the motion, not the push, so it adds to a push that slows
            // the truck. Near standstill, or when the push is smaller than the resistance, it is
            // left out, so it cannot turn the push around.
            if (std::abs(speed) > 0.1f && std::abs(push) > rolling)
                push -= std::copysign(rolling, speed);
            vehicle.applyEngineForce(push, i);
            vehicle.setBrake(0, i);
        } else {
            // The brake is the largest impulse the wheel may take per step; rolling resistance
            // is a little brake that is always on.
            vehicle.applyEngineForce(0, i);
            vehicle.setBrake((brake_ * params_.max_brake_force + rolling) * dt, i);
        }
    }
    apply_air_drag(dt);
}

void TruckDynamics::apply_steering(float dt, float speed_kmh) {
    // The input is rate-limited before the speed limit scales it: at 2.5 per second a 0.02 s step
    // moves it by 0.05, so centre to full lock takes 20 steps. A held input still gives a smaller
    // angle as speed rises.
    steer_input_ = move_towards(steer_input_, steer_, params_.steer_rate * dt);
    steer_angle_deg_ = steer_input_ * steer_limit_at(speed_kmh);
    for (int i = 0; i < wheel_count(); ++i) {
        if (params_.wheels[i].steered)
            wheels_->vehicle().setSteeringValue(steer_angle_deg_ * kDegToRad, i);
    }
}

float TruckDynamics::drive_force(float speed_kmh) const {
    if (!engine_on_ || gear_ == Gear::Neutral || throttle_ <= 0 || brake_ > 0) return 0;
    float radius = 0.0f;
    for (const WheelParams& w : params_.wheels) {
        // The last driven wheel in the list supplies the radius for the whole force.
        if (w.driven) radius = w.radius;
    }
    if (gear_ == Gear::Forward) {
        // With the defaults the force is full up to 85 km/h, half at 90 and zero from 95. Rolling
        // backwards in forward gear gives a negative speed, which clamps to full force.
        float fade = std::clamp(
            (params_.governed_speed_kmh - speed_kmh) / params_.governor_band_kmh, 0.0f, 1.0f);
        return throttle_ * max_torque_ * params_.forward_ratio / radius * fade;
    }
    // Speed is negative in reverse, hence the sum: full force down to -15 km/h, half at -17.5,
    // none from -20 with the default limit.
    float fade =
        std::clamp((params_.max_reverse_kmh + speed_kmh) / kReverseGovernorBandKmh, 0.0f, 1.0f);
    return -throttle_ * max_torque_ * params_.reverse_ratio / radius * fade;
}

void TruckDynamics::apply_air_drag(float dt) {
    btRigidBody& chassis = wheels_->chassis();
    btVector3 v = chassis.getLinearVelocity();
    // One factor of speed is here and the other comes from v below, so drag grows with the square.
    // At 20 m/s with the default area: 60 * 20 = 1200 N, or 24 N s over a 0.02 s step. Applied at
    // the centre of mass, it does not turn the truck.
    float drag = 0.5f * kAirDensity * params_.drag_area * v.length();
    chassis.applyCentralImpulse(-v * (drag * dt));
}

}  // namespace tg::phys
