/*
 * Movers here keep an index into a list of waypoints, and colliders tagged "Finish" or plain
 * distance advance it. Looping walkers go straight ahead along their own facing while a routine
 * turns them to the next waypoint; props slide directly to their target and turn separately; the
 * car only feeds steering, throttle and brake to its controller. Position changes of walkers and
 * props happen in the physics step. The walk animation is independent of these: it measures how
 * far its object has moved since the last frame and picks a posed model from that.
 */
#include "world/walkers.h"

#include <algorithm>
#include <cmath>

#include "platform/tween.h"

namespace tg {

namespace {

constexpr float kTurnSpeedDuringTurn = 680;
constexpr float kTurnDoneDeg = 0.1f;
constexpr float kLookDoneDeg = 0.5f;
// Below this length a direction is treated as zero, which avoids dividing by almost nothing.
constexpr float kZeroDistance = 0.00001f;

// The unit direction from `from` to `to`, or zero when they (nearly) coincide.
Vec3 direction_to(Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    float length = d.length();
    return length < kZeroDistance ? Vec3{} : d / length;
}

Quat rotate_towards(Quat from, Quat to, float max_degrees) {
    float angle = angle_between(from, to);
    if (angle <= max_degrees || angle < 1e-6f) return to;
    // Turns by the share of the angle that the limit allows: with 90 degrees to go and a limit of
    // 13.6, the slerp factor is about 0.15. The test above returns the target for small angles, so
    // the factor stays below 1 and nothing is divided by zero.
    return slerp(from, to, max_degrees / angle);
}

Vec3 move_towards(Vec3 from, Vec3 to, float max_step) {
    Vec3 d = to - from;
    float length = d.length();
    // Returning the target itself on the last step prevents overshoot and makes the mover land
    // exactly on it.
    if (length <= max_step || length < 1e-9f) return to;
    return from + d / length * max_step;
}

}  // namespace

// The strings are trigger names and do not always match the enum: Walking gives "Walk" and Drum
// gives "Drummer". They must agree with the triggers in the animator.
const char* animation_trigger(Movement movement) {
    switch (movement) {
        case Movement::Running:
            return "Running";
        case Movement::Walking:
            return "Walk";
        case Movement::Idle:
            return "Idle";
        case Movement::Talking:
            return "Talking";
        case Movement::Sitting:
            return "Sitting";
        case Movement::SittingIdle:
            return "SittingIdle";
        case Movement::Drum:
            return "Drummer";
        case Movement::Dance:
            return "Dance";
    }
    return "";
}

bool stands_still(Movement movement) {
    // A kind added to the enum counts as standing unless it is excluded here.
    return movement != Movement::Running && movement != Movement::Walking;
}

// ---- AIMovement ----------------------------------------------------------------------------

void AIMovement::on_enable() {
    if (animator) animator->set_trigger(animation_trigger(movementType));
}

void AIMovement::start() {
    // A single waypoint starts no turn, because a loop needs at least two. Standing kinds with a
    // loop still turn to face the first one, as the turn does not depend on StopMovement.
    if (waypoints.size() > 1) {
        currentWaypoint = 0;
        turn_towards_waypoint(0);
    }
    StopMovement = stands_still(movementType);
    if (StopMovement) {
        speed = 0;
    } else if (movementType == Movement::Running) {
        speed = Runningspeed;
    }
}

void AIMovement::fixed_update() {
    if (StopMovement || !MainMovingObject) return;
    Transform& t = MainMovingObject->transform();
    // Moves along the current facing, not towards the waypoint, so the path curves while Turn is
    // still running.
    t.set_position(t.position() + t.forward() * speed * time().delta_time());
}

void AIMovement::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Finish") || waypoints.size() <= 1) return;
    // The index wraps to close the loop: with three waypoints, 2 is followed by (2 + 1) % 3 = 0.
    currentWaypoint = (currentWaypoint + 1) % static_cast<int>(waypoints.size());
    turn_towards_waypoint(currentWaypoint);
}

void AIMovement::StartMovement() {
    if (!MainMovingObject || currentWaypoint < 0 ||
        currentWaypoint >= static_cast<int>(waypoints.size()) || !waypoints[currentWaypoint]) {
        return;
    }
    MainMovingObject->transform().look_at(waypoints[currentWaypoint]->transform().position());
}

void AIMovement::ReverseArray() {
    std::reverse(waypoints.begin(), waypoints.end());
}

void AIMovement::turn_towards_waypoint(int index) {
    // The old turn is stopped first; otherwise two routines would pull the same mover towards
    // different directions.
    if (turnRoutine_) stop_routine(turnRoutine_);
    turnRoutine_ = {};
    if (index < 0 || index >= static_cast<int>(waypoints.size()) || !waypoints[index]) return;
    turnRoutine_ = start_routine(Turn(waypoints[index]->transform().position()), "Turn");
}

Routine AIMovement::Turn(Vec3 point) {
    if (!MainMovingObject) co_return;
    const Vec3 from = MainMovingObject->transform().position();
    // The target rotation is fixed when the turn begins, although the mover keeps travelling
    // meanwhile. At 680 degrees a second and 0.02 s frames, each step is 13.6 degrees, so a 90
    // degree turn takes seven steps.
    const Quat target = Quat::look_rotation(direction_to(from, point));
    rotationSpeed = kTurnSpeedDuringTurn;
    // The mover is looked up again after every wait: it may be gone by then.
    for (Object* mover = MainMovingObject.get(); mover; mover = MainMovingObject.get()) {
        Transform& t = mover->transform();
        if (angle_between(t.rotation(), target) <= kTurnDoneDeg) {
            t.set_rotation(target);
            co_return;
        }
        t.set_rotation(rotate_towards(t.rotation(), target, rotationSpeed * time().delta_time()));
        co_await next_frame();
    }
}

// ---- ObjectMovementScript ------------------------------------------------------------------

Object* ObjectMovementScript::Target() const {
    // An index out of range and a waypoint that is gone both give null, which callers take as
    // nothing to do.
    if (targetIndex < 0 || targetIndex >= static_cast<int>(waypoints.size())) return nullptr;
    return waypoints[targetIndex].get();
}

void ObjectMovementScript::start() {
    if (waypoints.empty() || !waypoints[0]) return;
    transform().set_position(waypoints[0]->transform().position());
    if (Object* target = Target()) {
        Vec3 dir = direction_to(transform().position(), target->transform().position());
        // With targetIndex at 0 the object already stands on its target, the direction is zero and
        // the rotation is left alone.
        if (dir.sqr_length() > 0) transform().set_rotation(Quat::look_rotation(dir));
    }
}

void ObjectMovementScript::update() {
    if (!isTurning) return;
    Object* target = Target();
    if (!target) return;
    Vec3 dir = direction_to(transform().position(), target->transform().position());
    if (dir.sqr_length() == 0) return;
    const Quat look = Quat::look_rotation(dir);
    transform().set_rotation(
        rotate_towards(transform().rotation(), look, lookSpeed * time().delta_time()));
    // Ends the turn by snapping over the last half degree. Until the next trigger sets isTurning
    // again, the rotation is not touched here.
    if (angle_between(transform().rotation(), look) < kLookDoneDeg) {
        transform().set_rotation(look);
        isTurning = false;
    }
}

void ObjectMovementScript::fixed_update() {
    Object* target = Target();
    if (!target) return;
    transform().set_position(move_towards(transform().position(), target->transform().position(),
                                          moveSpeed * time().delta_time()));
}

void ObjectMovementScript::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Finish")) return;
    // The chain does not loop: at the last waypoint the index stays put, and the prop halts there
    // because its target no longer changes.
    if (targetIndex + 1 < static_cast<int>(waypoints.size())) {
        ++targetIndex;
        isTurning = true;
    }
}

void ObjectMovementScript::DOLookAtNext(float duration) {
    if (Object* target = Target()) {
        tween::look_at(transform(), target->transform().position(), duration)
            .set_ease(Ease::Linear);
    }
}

// ---- AutonomousDriver ----------------------------------------------------------------------

void AutonomousDriver::start() {
    controller_ = get_component<VehicleController>();
    // Its inputs come from here: the player's controls must not take the car over.
    if (controller_) controller_->player_input = false;
}

void AutonomousDriver::update() {
    VehicleController* car = controller_.get();
    if (!car || currentWP >= static_cast<int>(waypoints.size())) return;
    if (!waypoints[currentWP]) {
        ++currentWP;  // a waypoint that is gone is passed
        return;
    }
    const Vec3 here = transform().position();
    const Vec3 there = waypoints[currentWP]->transform().position();
    const float d = distance(here, there);
    // In the car's own axes, x of the unit direction is its sideways share: a waypoint 30 degrees
    // to the right on level ground gives sin 30 = 0.5, which is half steering.
    const Vec3 local = transform().inverse_transform_direction(direction_to(here, there));
    car->set_steering(std::clamp(local.x, -1.0f, 1.0f));
    if (d > stopDistance) {
        car->set_throttle(1);
        car->set_brake(0);
    } else {
        // At a waypoint along the way the brake lasts until a later update finds the next one
        // farther than stopDistance. After the last one, the early return leaves these inputs
        // standing, so the car stays braked.
        car->set_throttle(0);
        car->set_brake(1);
        ++currentWP;
    }
}

// ---- WalkCycle ------------------------------------------------------------------------------

void WalkCycle::start() {
    last_position_ = transform().position();
    // Clearing the remembered pose forces show_pose to apply the standing model instead of
    // returning early.
    shown_ = kNoPose;
    show_pose(kStanding);
}

void WalkCycle::update() {
    const Vec3 now = transform().position();
    Vec3 moved = now - last_position_;
    // Only ground distance counts, so falling or being lifted does not play the walk.
    moved.y = 0;
    last_position_ = now;
    const float dt = time().delta_time();
    if (dt <= 0) return;  // paused: keep the pose
    const float distance = moved.length();
    if (step_models.empty() || distance < kStandingSpeed * dt) {
        // Physics moves walkers in steps that not every frame has: stand only once it has
        // stayed put for a moment.
        still_for_ += dt;
        if (still_for_ >= kStandingAfterSeconds) show_pose(kStanding);
        return;
    }
    still_for_ = 0;
    // Smaller figures take shorter steps: at scale 0.6, a step of 0.09 becomes 0.054. The floor of
    // 0.1 keeps the divisor above zero for a vanishing scale.
    const float step = step_length * std::max(transform().lossy_scale().x, 0.1f);
    // Distance wraps at one full cycle. With eight poses of 0.09 the cycle is 0.72, so 0.70 plus
    // 0.05 wraps to 0.03 and shows pose 0. The min below guards against rounding that would give
    // an index equal to the pose count.
    travelled_ = std::fmod(travelled_ + distance, step * static_cast<float>(step_models.size()));
    const auto pose = std::min(static_cast<std::size_t>(travelled_ / step), step_models.size() - 1);
    show_pose(pose);
}

// Only a change of pose touches the bodies: most frames keep the pose they have.
void WalkCycle::show_pose(std::size_t pose) {
    if (pose == shown_) return;
    shown_ = pose;
    // kStanding is not an index, so it must be told apart before step_models is read; other values
    // must be within the list.
    const std::string& model = pose == kStanding ? standing_model : step_models[pose];
    for (const Ref<MeshRenderer>& body : bodies) {
        if (body && body->model() != model) body->set_model(model, body->local_bounds());
    }
}

}  // namespace tg
