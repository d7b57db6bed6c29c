/*
 * Builds a trailer from a chassis body and a WheelSet, and links it to a truck with a ball joint.
 * The constructor hands prepare() to the WheelSet as a callback, and there the brakes and the leg
 * position are set from the truck's state. couple() and decouple() write both ends of the link,
 * the truck_ and trailer_ pointers and the two WheelSet partners, so these must change together.
 * Road wheels are added before legs, so a wheel index at or past wheel_count() is a leg.
 */
#include "engine/physics/trailer_dynamics.h"

#include "engine/physics/bullet_convert.h"
#include "engine/physics/truck_dynamics.h"
#include "engine/physics/wheel_set.h"

namespace tg::phys {
namespace {

// Raised legs are too short to reach the ground.
constexpr float kRaisedLegLength = 0.01f;
// Standing legs do not roll: the brake cap is far above what the ground can take.
constexpr float kLegHoldForce = 1.0e6f;

}  // namespace

// The box sits above the centre of mass: the load is low, between the axle and the kingpin.
std::vector<Collider> TrailerParams::default_colliders() {
    Collider box;
    box.half_extents = {1.25f, 1.3f, 4.75f};
    box.offset.position = {0, 0.7f, -0.25f};
    return {box};
}

std::vector<WheelParams> TrailerParams::default_wheels() {
    return {{{-1.0f, -0.906f, -3.2f}, 0.52f, 0.45f, false, false},
            {{1.0f, -0.906f, -3.2f}, 0.52f, 0.45f, false, false}};
}

// Legs and axle reach about equally far below the centre of mass: 0.6 + 0.1 + 1.17 = 1.87 m here
// against 0.906 + 0.52 + 0.45 = 1.876 m at the wheels. The uncoupled trailer thus stands nearly
// level; a change to one set calls for a change to the other.
std::vector<WheelParams> TrailerParams::default_legs() {
    return {{{-0.9f, -0.6f, 2.6f}, 0.1f, 1.17f, false, false},
            {{0.9f, -0.6f, 2.6f}, 0.1f, 1.17f, false, false}};
}

std::unique_ptr<TrailerDynamics> TrailerDynamics::create(PhysicsWorld& world,
                                                         const TrailerParams& params,
                                                         const Pose& pose, std::string* error) {
    if (!wheels_usable(params.wheels, error) || !wheels_usable(params.legs, error)) return nullptr;
    if (params.wheels.empty()) {
        if (error) *error = "vehicle: a trailer needs wheels";
        return nullptr;
    }
    // The parameter checks come first, so rejected wheels or legs leave no body in the world.
    BodyId body = add_chassis_body(world, params.colliders, params.mass, params.layer, pose, error);
    if (body == kNoBody) return nullptr;
    return std::unique_ptr<TrailerDynamics>(new TrailerDynamics(world, params, body));
}

TrailerDynamics::TrailerDynamics(PhysicsWorld& world, const TrailerParams& params, BodyId body)
    : world_(world), params_(params), body_(body) {
    world_.set_removal_locked(body_, true);
    wheels_ = std::make_unique<WheelSet>(world_, body_, [this](float dt) { prepare(dt); });
    for (const WheelParams& w : params_.wheels) wheels_->add(w, params_.suspension);
    for (const WheelParams& w : params_.legs) wheels_->add(w, params_.leg_suspension);
}

// Order matters: decouple() still uses wheels_, the WheelSet works on the chassis and so goes
// before it, and the body cannot be removed while its removal is locked.
TrailerDynamics::~TrailerDynamics() {
    decouple();
    wheels_.reset();
    world_.set_removal_locked(body_, false);
    world_.remove_body(body_);
}

bool TrailerDynamics::couple(TruckDynamics& truck) {
    if (truck_) {
        last_error_ = "vehicle: the trailer is already coupled";
        return false;
    }
    if (truck.trailer_) {
        last_error_ = "vehicle: the truck already tows a trailer";
        return false;
    }
    // The trailer's end of the joint is wherever the fifth wheel is now, in the trailer's
    // frame, so that coupling moves nothing.
    const btTransform& trailer_frame = wheels_->chassis().getCenterOfMassTransform();
    btVector3 fifth_wheel =
        truck.wheels_->chassis().getCenterOfMassTransform() * to_bt(truck.params_.hitch_point);
    // With both unrotated, the truck at the origin and the trailer at (0, 0.9, -5.4), a fifth
    // wheel at (0, 0.25, -1.6) becomes (0, -0.65, 3.8) here. params_.kingpin plays no part in the
    // joint.
    btVector3 in_trailer = trailer_frame.inverse() * fifth_wheel;
    hitch_ = world_.add_ball_joint(truck.body_, truck.params_.hitch_point, body_,
                                   from_bt(in_trailer), params_.hitch_solver_iterations);
    if (hitch_ == kNoJoint) {
        last_error_ = world_.last_error();
        return false;
    }
    // Both sides are linked once the joint exists, so a failed couple() leaves them uncoupled.
    truck_ = &truck;
    truck.trailer_ = this;
    wheels_->set_partner(&truck.wheels_->chassis());
    truck.wheels_->set_partner(&wheels_->chassis());
    set_legs(false);
    return true;
}

void TrailerDynamics::decouple() {
    if (!truck_) return;
    world_.remove_joint(hitch_);
    hitch_ = kNoJoint;
    truck_->wheels_->set_partner(nullptr);
    truck_->trailer_ = nullptr;
    wheels_->set_partner(nullptr);
    truck_ = nullptr;
    set_legs(true);
}

std::optional<float> TrailerDynamics::hitch_error() const {
    if (!truck_) return std::nullopt;
    return world_.joint_error(hitch_);
}

// Follows the configured kingpin, not the joint's pivot, so while coupled it can differ from the
// truck's hitch point by whatever gap there was at coupling.
Vec3 TrailerDynamics::kingpin_world() const {
    return from_bt(wheels_->chassis().getCenterOfMassTransform() * to_bt(params_.kingpin));
}

float TrailerDynamics::speed_kmh() const {
    return wheels_->forward_speed() * 3.6f;
}
Vec3 TrailerDynamics::up() const {
    return wheels_->up();
}
Vec3 TrailerDynamics::forward() const {
    return wheels_->forward();
}
bool TrailerDynamics::grounded() const {
    return wheels_->grounded();
}

Pose TrailerDynamics::wheel_pose(int index) const {
    if (index < 0 || index >= wheel_count()) return {};
    return wheels_->wheel_pose(index);
}

// Bullet casts a wheel's ray over rest length plus radius, so shrinking both to 0.01 leaves a leg
// 0.02 m of reach. The legs stay in the vehicle, which keeps the wheel indices stable.
void TrailerDynamics::set_legs(bool down) {
    legs_down_ = down;
    for (size_t i = 0; i < params_.legs.size(); ++i) {
        btWheelInfo& leg =
            wheels_->vehicle().getWheelInfo(static_cast<int>(params_.wheels.size() + i));
        leg.m_suspensionRestLength1 = down ? params_.legs[i].rest_length : kRaisedLegLength;
        leg.m_wheelsRadius = down ? params_.legs[i].radius : kRaisedLegLength;
    }
}

void TrailerDynamics::prepare(float dt) {
    // A coupled trailer whose truck has left the simulation stands on its legs again.
    bool held = truck_ && world_.enabled(truck_->body());
    // Legs should be down exactly when the trailer is not held, so equal flags mean they are in
    // the wrong position; otherwise nothing is rewritten.
    if (held == legs_down_) set_legs(!held);
    float pedal = held ? truck_->brake() : 0.0f;
    btRaycastVehicle& vehicle = wheels_->vehicle();
    for (int i = 0; i < vehicle.getNumWheels(); ++i) {
        vehicle.applyEngineForce(0, i);
        if (i >= wheel_count()) {
            vehicle.setBrake(kLegHoldForce * dt, i);
            continue;
        }
        float rolling = params_.rolling_resistance * wheels_->wheel_load(i);
        // Bullet takes the brake as an impulse per step, hence the dt. Half pedal on a wheel
        // loaded with 60000 N gives (5000 + 480) * 0.02 = 109.6 N s.
        vehicle.setBrake((pedal * params_.max_brake_force + rolling) * dt, i);
    }
}

}  // namespace tg::phys
