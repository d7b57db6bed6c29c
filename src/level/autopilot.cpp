/*
 * Drives the player's truck along the level's stored route, in up to two legs: to the pickup, then
 * to the finish. Each fixed step chooses the leg, steers towards a point ahead on the line, and
 * takes the lowest of several speed limits as the wanted speed. Crossings, obstacles and merging
 * traffic are looked at only every few steps, and their results stay in members in between.
 * Positions along the line are metres at the rear axle, so distances from the truck's front
 * subtract kFrontAhead. The hooks at the end switch the driving on and off and move the truck.
 */
#include "level/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "level/game_manager.h"
#include "level/gameplay_hud.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"

namespace tg {

namespace {

constexpr float kFrontAhead = Autopilot::kRearAxleBehind + Autopilot::kTruckFront;
constexpr float kObstacleBraking = 2.2f;
// Full steering means 35 degrees at a standstill, narrowing evenly to 10 degrees at 90 km/h and
// above.
constexpr float kMaxSteerDeg = 35, kHighSpeedSteerDeg = 10, kSteerFadeKmh = 90;
constexpr float kRelocateDistance = 8;  // further off its line than this: find the truck anew
constexpr float kHitchToTrailer = 1.6f + 3.8f;  // truck origin to a coupled trailer's origin

// Drops the height, so distances and headings are compared on the ground plane.
Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}

struct LinePoint {
    Vec3 position;
    Vec3 direction;
};

// The point `s` metres along the line; past its end it runs on straight.
LinePoint point_at(const std::vector<Vec3>& line, float s) {
    if (line.size() < 2) return {line.empty() ? Vec3{} : line[0], Vec3::forward()};
    float left = std::max(s, 0.0f);
    for (std::size_t i = 1; i < line.size(); ++i) {
        Vec3 d = line[i] - line[i - 1];
        float len = d.length();
        // Points that coincide have no direction, and dividing by their distance would fail.
        if (len < 1e-4f) continue;
        // The last segment takes whatever is left, so the factor may pass 1: on a single 10 m
        // segment, s = 15 gives a point 5 m beyond its end.
        if (left <= len || i + 1 == line.size()) return {line[i - 1] + d * (left / len), d / len};
        left -= len;
    }
    return {line.back(), Vec3::forward()};
}

float length_of(const std::vector<Vec3>& line) {
    float total = 0;
    for (std::size_t i = 1; i < line.size(); ++i) total += (line[i] - line[i - 1]).length();
    return total;
}

// The huge lateral distance means no segment lay in the window. Callers compare it with a limit,
// so an empty result counts as far away.
struct Projection {
    float along = 0;
    float lateral = 1e9f;
};

// The nearest point of the line to p among the stretch [from, from + window].
Projection project_onto(const std::vector<Vec3>& line, Vec3 p, float from, float window) {
    Projection best;
    float start = 0;
    p = flat(p);
    for (std::size_t i = 1; i < line.size(); ++i) {
        Vec3 a = flat(line[i - 1]), b = flat(line[i]);
        Vec3 d = b - a;
        float len = d.length();
        float end = start + len;
        // Whole segments that touch the window are tested, so the point found can lie somewhat
        // outside it.
        if (len > 1e-4f && end >= from && start <= from + window) {
            // The share of the segment at which p lies nearest: on a 10 m segment with p 4 m
            // along, 40 / 100 = 0.4. Clamping keeps the point between the ends.
            float t = std::clamp(dot(p - a, d) / (len * len), 0.0f, 1.0f);
            float lateral = (a + d * t - p).length();
            if (lateral < best.lateral) best = {start + t * len, lateral};
        }
        start = end;
    }
    return best;
}

Object* player_truck() {
    GameManager* manager = GameManager::instance.get();
    Object* truck = manager ? manager->SelectedPlayerTruck.get() : nullptr;
    return truck && truck->active_in_hierarchy() ? truck : nullptr;
}

bool is_traffic_or_walker(const Object& o) {
    return o.compare_tag("Vehicle") || o.compare_tag("Human");
}

// Old speeds are cleared so that the vehicle does not carry on from its new place with the motion
// it had before. A kinematic body is only placed.
void put_at_rest(Object& vehicle, Vec3 position, Quat rotation) {
    vehicle.transform().set_position(position);
    vehicle.transform().set_rotation(rotation);
    if (auto* body = vehicle.get_component<Rigidbody>(); body && !body->is_kinematic()) {
        body->set_velocity({});
        body->set_angular_velocity({});
    }
}

// The driving camera follows the vehicle with player input when it has no target of its own;
// while the autopilot drives, the truck has none, so the camera is pointed at it (null: back
// to following the player's vehicle).
void aim_driving_camera(Object* truck) {
    GameManager* manager = GameManager::instance.get();
    if (VehicleCamera* camera = manager ? manager->DrivingCamera.get() : nullptr) {
        camera->target = truck;
    }
}

}  // namespace

// ---- Autopilot -----------------------------------------------------------------------------

AutopilotRequest& AutopilotRequest::of(World& world) {
    // The request belongs to the world and is made on first use, so it can be set before an
    // Autopilot exists; awake then reads it.
    if (auto* request = world.system<AutopilotRequest>()) return *request;
    return world.add_system<AutopilotRequest>();
}

void Autopilot::awake() {
    if (!AutopilotRequest::of(world()).on) set_enabled(false);
}

void Autopilot::on_enable() {
    // -2 matches neither leg, which makes the next steer search the whole line for the truck.
    last_leg_ = -2;
}

// Traffic held for the truck must be let go here, since no later step will do it. The controls are
// zeroed before the player gets the truck back, so no last command of the autopilot stays on.
void Autopilot::on_disable() {
    release_traffic();
    if (VehicleController* truck = driven_.get()) {
        truck->set_throttle(0);
        truck->set_brake(0);
        truck->set_steering(0);
        truck->player_input = true;
        aim_driving_camera(nullptr);
    }
    driven_.reset();
}

// Also sets leg_, which ready_to_drive, steer, current_crossings and merge_blocked rely on, so it
// must run first in each step. The second leg applies when there is no pickup line or when the
// level's end guides are switched on. Null means there is no line of at least two points to
// follow.
const std::vector<Vec3>* Autopilot::current_line() {
    GameManager* manager = GameManager::instance.get();
    const int level = manager ? manager->levelno : -1;
    if (level < 0 || static_cast<std::size_t>(level) >= routes.size()) return nullptr;
    const AutopilotRoute& route = routes[static_cast<std::size_t>(level)];
    bool second_leg = route.pickup.empty();
    if (!second_leg && static_cast<std::size_t>(level) < manager->endPath.size()) {
        Object* guides = manager->endPath[static_cast<std::size_t>(level)].get();
        second_leg = guides && guides->active_self();
    }
    leg_ = second_leg ? 1 : 0;
    const auto& line = second_leg ? route.finish : route.pickup;
    return line.size() >= 2 ? &line : nullptr;
}

bool Autopilot::ready_to_drive(VehicleController& truck) {
    Rigidbody* body = truck.rigidbody();
    if (!body || body->is_kinematic()) return false;
    GameManager* manager = GameManager::instance.get();
    if (!manager || !manager->GameplayData || !manager->GameplayData->active_in_hierarchy()) {
        return false;
    }
    if (leg_ == 1) {
        // The second leg starts once the trailer hangs on the truck.
        Object* trailer = manager->SelectedPlayerTrailer.get();
        auto* coupling = trailer ? trailer->get_component<TrailerController>() : nullptr;
        // Without a trailer, or without a controller on it, there is nothing to wait for and the
        // leg may start.
        if (coupling && !coupling->attached()) return false;
    }
    return true;
}

// The on-screen controls are tried first, so that the HUD takes part as it would for a player. The
// state is then read again, and set directly if the HUD is hidden or did not change it.
void Autopilot::start_engine_and_gear(VehicleController& truck) {
    CustomGamePlayCanvas* hud = CustomGamePlayCanvas::instance.get();
    const bool hud_up = hud && hud->object().active_in_hierarchy();
    if (!truck.engine_on()) {
        if (hud_up && !hud->engineStart) hud->StartEngine();
        if (!truck.engine_on()) truck.set_engine_on(true);
    }
    if (truck.gear() != Gear::Forward) {
        if (hud_up) hud->ForwardGear();
        if (truck.gear() != Gear::Forward) truck.set_gear(Gear::Forward);
    }
}

float Autopilot::project(const std::vector<Vec3>& line, Vec3 p, float from, float window) const {
    return project_onto(line, p, from, window).along;
}

float Autopilot::corner_speed(const std::vector<Vec3>& line, float s) const {
    // The slowest speed any stretch of the next 30 m allows, braking in time for it.
    constexpr float kStep = 2.5f;
    float allowed = kCruiseSpeed;
    LinePoint prev = point_at(line, s);
    for (float d = kStep; d <= 30.0f; d += kStep) {
        LinePoint next = point_at(line, s + d);
        // Rounding can push the dot product of two unit vectors just past 1, where acos has no
        // value, hence the clamp.
        float turn = std::acos(std::clamp(dot(prev.direction, next.direction), -1.0f, 1.0f));
        float curvature = turn / kStep;
        // Stretches straighter than a 1000 m radius set no limit, which also keeps the division
        // below away from zero.
        if (curvature > 1e-3f) {
            float v = std::sqrt(kCornerAccel / curvature);
            // A turn of 0.25 rad over 2.5 m is a curvature of 0.1, a 10 m radius, and v is the
            // speed that allows. The second root is the speed the truck may have now and still
            // brake to v by the start of that stretch.
            allowed = std::min(allowed, std::sqrt(v * v + 2 * kPlanBraking * (d - kStep)));
        }
        prev = next;
    }
    return allowed;
}

void Autopilot::scan_obstacles(const std::vector<Vec3>& line, Object& truck) {
    // 1e9 stands for a clear road; fixed_update and report treat values below 1e8 as a real gap.
    obstacle_gap_ = 1e9f;
    auto& physics = PhysicsSystem::of(world());
    // With a radius of 7.5 m the spheres overlap and cover the line from 1.5 to 40.5 m ahead of
    // the rear axle. An object found twice does no harm, since only the smallest gap is kept.
    for (float ahead : {9.0f, 21.0f, 33.0f}) {
        Vec3 centre = point_at(line, along_ + ahead).position + Vec3{0, 1, 0};
        physics.overlap_sphere(overlap_, centre, 7.5f, PhysicsSystem::kAllLayers, true);
        for (Collider* c : overlap_) {
            Rigidbody* body = c->attached_rigidbody();
            // A hit may be on a child collider, so the tag and position are taken from the object
            // that carries the body.
            Object& o = body ? body->object() : c->object();
            if (&o == &truck || !is_traffic_or_walker(o)) continue;
            Projection at = project_onto(line, o.transform().position(), along_, 45);
            if (at.lateral > kCorridorHalfWidth + (o.compare_tag("Vehicle") ? 1.0f : 0.4f)) {
                continue;
            }
            float reach = o.compare_tag("Vehicle") ? 2.2f : 0.4f;
            // From the truck's front to the near side of the object, allowing 2.2 m for half a
            // vehicle. It turns negative once they overlap lengthwise, which fixed_update treats
            // as no room.
            float gap = at.along - along_ - kFrontAhead - reach;
            if (at.along > along_ && gap < obstacle_gap_) obstacle_gap_ = gap;
        }
    }
}

const std::vector<Vec3>* Autopilot::current_crossings() const {
    GameManager* manager = GameManager::instance.get();
    const int level = manager ? manager->levelno : -1;
    if (level < 0 || static_cast<std::size_t>(level) >= routes.size()) return nullptr;
    const AutopilotRoute& route = routes[static_cast<std::size_t>(level)];
    return leg_ == 0 ? &route.pickup_crossings : &route.finish_crossings;
}

void Autopilot::reserve_crossing(const std::vector<Vec3>& line,
                                 const std::vector<Vec3>& crossings) {
    constexpr float kReserveFrom = 32;  // metres before the crossing's edge
    constexpr float kClearBehind = 18;  // truck and trailer behind the rear axle, and a margin
    constexpr float kWatchRadius = 45;  // cars this close to the crossing are looked at
    constexpr float kCarBraking = 5;
    constexpr float kSameWay = 0.8f;
    // Holds are rebuilt from nothing on each scan, so a car that no longer needs to wait goes
    // free, and the early returns below leave no car held.
    release_traffic();
    crossing_busy_ = false;
    to_crossing_ = 1e9f;
    const float half = junctionHalfSize;
    // The first crossing the truck has not yet left with its trailer.
    const Vec3* next = nullptr;
    float entry = 0;
    for (const Vec3& centre : crossings) {
        float at = project_onto(line, centre, along_ - 2 * kClearBehind, 200).along;
        // With the centre at 100 m and a half size of 10 m, the crossing counts until the rear
        // axle reaches 128 m. The first match wins, so the crossings must be listed in driving
        // order.
        if (at + half + kClearBehind > along_) {
            next = &centre;
            entry = at - half;
            break;
        }
    }
    if (!next) return;
    // Measured from the truck's front to the near edge; negative once the front is inside.
    to_crossing_ = entry - (along_ + kFrontAhead);
    GameManager* manager = GameManager::instance.get();
    TrafficController* traffic = manager ? manager->TrafficComponentObject.get() : nullptr;
    // Standing still for long, the truck waits for something else: let the others go.
    if (!traffic || to_crossing_ > kReserveFrom || standing_ > kReleaseAfterStanding) return;
    const Vec3 way_in = point_at(line, std::max(entry, 0.0f)).direction;
    traffic->cars(cars_);
    for (TrafficCar* car : cars_) {
        Vec3 offset = flat(car->transform().position() - *next);
        if (offset.length() > kWatchRadius) continue;
        // Distance to a square lined up with the world axes: with a half size of 10, a car offset
        // by (14, 3) is 4 m outside.
        const float outside = std::max(std::abs(offset.x), std::abs(offset.z)) - half;
        // A car already inside is not held, because stopping it there would keep the crossing
        // blocked; the truck waits instead.
        if (car->in_junction() || outside < 0.5f) {
            crossing_busy_ = true;  // it has to clear first
            continue;
        }
        Vec3 heading = flat(car->transform().forward()).normalized();
        // The offset runs from the centre to the car, so a heading against it means the car is
        // approaching.
        const bool towards = dot(heading, offset) < 0;
        const bool same_way = dot(heading, way_in) > kSameWay;
        // At 10 m/s this is 100 / 10 + 1 = 11 m. A car closer than that could not stop before the
        // edge, so it is left to drive on.
        const float stopping = car->speed() * car->speed() / (2 * kCarBraking) + 1;
        if (!towards || same_way || stopping > outside) continue;
        car->set_held(true);
        held_.emplace_back(car);
    }
}

bool Autopilot::merge_blocked(const std::vector<Vec3>& line) {
    constexpr float kLookBack = 35, kBeside = 8, kInLane = 6, kSameWay = 0.8f, kMoving = 1;
    GameManager* manager = GameManager::instance.get();
    const int level = manager ? manager->levelno : -1;
    // A missing manager gives level -1 and returns here, which is why manager can be used below
    // without another test.
    if (leg_ != 1 || level < 0 || static_cast<std::size_t>(level) >= routes.size()) return false;
    if (along_ > routes[static_cast<std::size_t>(level)].finish_merge) return false;
    TrafficController* traffic = manager->TrafficComponentObject.get();
    if (!traffic) return false;
    traffic->cars(cars_);
    const Vec3 way = point_at(line, along_).direction;
    for (TrafficCar* car : cars_) {
        Vec3 p = flat(car->transform().position());
        Projection at = project_onto(line, p, along_ - kLookBack, kLookBack + kBeside);
        if (at.lateral > kInLane) continue;
        if (dot(flat(car->transform().forward()).normalized(), way) < kSameWay) continue;
        const float behind = along_ - at.along;
        // A car ahead has a negative value, so this covers cars in front within the window as well
        // as those alongside.
        if (behind < kFrontAhead) return true;                          // beside or just ahead
        // Further back only moving cars count, so the truck does not wait for one that is standing
        // still.
        if (behind < kLookBack && car->speed() > kMoving) return true;  // coming up the lane
    }
    return false;
}

void Autopilot::release_traffic() {
    for (Ref<TrafficCar>& held : held_) {
        if (TrafficCar* car = held.get()) car->set_held(false);
    }
    held_.clear();
}

// Pure pursuit: the truck is steered on the arc that takes its rear axle through a point further
// along the line. It also moves along_ forward, so it must run before the scans and the speed
// limits that measure from it.
void Autopilot::steer(VehicleController& truck, const std::vector<Vec3>& line) {
    Transform& t = truck.transform();
    Vec3 forward = flat(t.forward()).normalized();
    Vec3 rear = t.position() - forward * kRearAxleBehind;
    if (leg_ != last_leg_) {
        along_ = project(line, rear, 0, 1e9f);
        last_leg_ = leg_;
    }
    // Only a stretch from 5 m behind to 25 m ahead is searched, so that a line passing close to
    // itself does not make the truck jump to another part of it.
    Projection here = project_onto(line, rear, along_ - 5, 30);
    // This also catches a search that found nothing, since its lateral distance is then 1e9.
    if (here.lateral > kRelocateDistance) here = project_onto(line, rear, 0, 1e9f);
    along_ = here.along;
    const float speed = std::abs(truck.speed_kmh()) / 3.6f;
    // The look-ahead grows with speed to keep the steering calm: 10 m/s gives 11 m, and it stays
    // between 6 and 12 m.
    const float look = std::clamp(5.0f + 0.6f * speed, 6.0f, 12.0f);
    Vec3 target = point_at(line, along_ + look).position;
    Vec3 local = t.inverse_transform_direction(flat(target - rear));
    // The angle from straight ahead to the target, positive to the right. At 0.2 rad and a 10 m
    // look-ahead the arc's curvature is about 0.04, a radius of some 25 m.
    float alpha = std::atan2(local.x, local.z);
    float curvature = 2 * std::sin(alpha) / look;
    float steer_deg = std::atan(curvature * kWheelBase) * kRadToDeg;
    float fade = std::clamp(std::abs(truck.speed_kmh()) / kSteerFadeKmh, 0.0f, 1.0f);
    // At 45 km/h the limit is 22.5 degrees. The steering input is a share of this limit, so the
    // same angle needs a larger input at speed.
    float limit = kMaxSteerDeg + (kHighSpeedSteerDeg - kMaxSteerDeg) * fade;
    truck.set_steering(std::clamp(steer_deg / limit, -1.0f, 1.0f));
}

void Autopilot::control_speed(VehicleController& truck, float wanted) {
    const float v = truck.speed_kmh() / 3.6f;
    // A wanted speed this low means stop: braking is softer above 2 m/s, then full to keep the
    // truck standing.
    if (wanted < 0.3f) {
        truck.set_throttle(0);
        truck.set_brake(v > 2 ? 0.6f : 1.0f);
        return;
    }
    const float error = wanted - v;
    // Up to 0.4 m/s too fast is met with less throttle, which keeps the truck from switching
    // between throttle and brake. At the wanted speed the throttle is 0.3; 2 m/s too fast gives a
    // brake of 0.5.
    if (error > -0.4f) {
        truck.set_throttle(std::clamp(0.3f + 0.5f * error, 0.0f, 1.0f));
        truck.set_brake(0);
    } else {
        truck.set_throttle(0);
        truck.set_brake(std::clamp(-0.25f * error, 0.05f, 1.0f));
    }
}

void Autopilot::hold(VehicleController& truck) {
    truck.set_throttle(0);
    truck.set_brake(1);
    truck.set_steering(0);
}

void Autopilot::fixed_update() {
    Object* truck_object = player_truck();
    auto* truck = truck_object ? truck_object->get_component<VehicleController>() : nullptr;
    if (!truck) return;
    // The player's truck can be a different one from the last step; the place on the line must
    // then be found anew.
    if (driven_.get() != truck) {
        driven_ = truck;
        last_leg_ = -2;
        aim_driving_camera(truck_object);
    }
    truck->player_input = false;
    const std::vector<Vec3>* line = current_line();
    if (!line || !ready_to_drive(*truck)) {
        // While the truck waits, for instance for its trailer, no car should stay held for it.
        release_traffic();
        hold(*truck);
        return;
    }
    start_engine_and_gear(*truck);
    steer(*truck, *line);
    // Time spent below 2 km/h in one go. Once it is long enough, reserve_crossing stops holding
    // traffic.
    standing_ = std::abs(truck->speed_kmh()) < 2 ? standing_ + time().fixed_delta_time() : 0;
    if (steps_++ % kScanEverySteps == 0) {
        if (const auto* crossings = current_crossings()) reserve_crossing(*line, *crossings);
        scan_obstacles(*line, *truck_object);
        merge_blocked_ = merge_blocked(*line);
    }
    // Stop with the front over the end of the leg (the pickup point, or inside the finish).
    const float stop_extra = leg_ == 0 ? 0.0f : 2.0f;
    const float remaining = length_of(*line) - along_ - kFrontAhead + stop_extra;
    // The square root is the speed from which planned braking stops the truck in the distance
    // left, so it falls to 0 at the end of the leg.
    float wanted = std::min(corner_speed(*line, along_ + 2),
                            std::sqrt(2 * kPlanBraking * std::max(remaining, 0.0f)));
    if (obstacle_gap_ < 1e8f) {
        // A gap no larger than kStopGap leaves no room and the wanted speed becomes 0; 10 m of
        // room allows about 6.6 m/s.
        float room = std::max(obstacle_gap_ - kStopGap, 0.0f);
        wanted = std::min(wanted, std::sqrt(2 * kObstacleBraking * room));
    }
    // Once the front is over a metre inside, this limit no longer applies, so the truck clears the
    // crossing rather than stopping in it.
    if (crossing_busy_ && to_crossing_ > -1) {
        // Wait at the edge of a crossing that a car is still inside.
        wanted =
            std::min(wanted, std::sqrt(2 * kObstacleBraking * std::max(to_crossing_ - 1, 0.0f)));
    }
    if (merge_blocked_) wanted = 0;
    target_speed_ = wanted;
    control_speed(*truck, wanted);
    if (steps_ % kReportEverySteps == 0) report(*truck, *line);
}

void Autopilot::report(VehicleController& truck, const std::vector<Vec3>& line) {
    Vec3 p = truck.transform().position();
    char text[160];
    // The temporary string for the gap lives until the whole call ends, so its c_str() is still
    // valid while the text is written.
    std::snprintf(text, sizeof text,
                  "autopilot: leg %d at %.0f of %.0f m (%.1f, %.1f), %.0f km/h, wants %.0f, "
                  "nearest ahead %s",
                  leg_, along_, length_of(line), p.x, p.z, truck.speed_kmh(), target_speed_ * 3.6f,
                  obstacle_gap_ < 1e8f
                      ? (std::to_string(static_cast<int>(obstacle_gap_)) + " m").c_str()
                      : "none");
    log().debug(text);
}

// ---- hooks -----------------------------------------------------------------------------------

HookError teleport_player(World& world, Object& target) {
    (void)world;
    Object* truck = player_truck();
    if (!truck) return "teleport: no player truck is driving in this scene";
    Vec3 heading = flat(target.transform().forward());
    // A target facing straight up or down has no heading on the ground, so the truck gets the
    // identity rotation.
    Quat rotation =
        heading.sqr_length() > 1e-6f ? Quat::look_rotation(heading.normalized()) : Quat::identity();
    Vec3 position = target.transform().position();
    put_at_rest(*truck, position, rotation);
    auto* controller = truck->get_component<VehicleController>();
    // A coupled trailer is moved too, 5.4 m behind the truck and facing the same way, so the pair
    // arrives in line.
    if (TrailerController* trailer = controller ? controller->trailer() : nullptr) {
        Vec3 behind = rotation * Vec3{0, 0, -kHitchToTrailer};
        put_at_rest(trailer->object(), position + behind, rotation);
    }
    if (GameManager* manager = GameManager::instance.get()) {
        if (VehicleCamera* camera = manager->DrivingCamera.get()) camera->snap();
    }
    return std::nullopt;
}

void install_autopilot_hooks(World& world) {
    ScriptHooks& hooks = ScriptHooks::of(world);
    World* w = &world;
    hooks.autopilot = [w](bool on) -> HookError {
        // The request is stored before the search for a pilot, so even when the hook reports an
        // error, an Autopilot that wakes later in this world follows it.
        AutopilotRequest::of(*w).on = on;
        Autopilot* pilot = w->find_object_of_type<Autopilot>(true);
        if (!pilot) return "autopilot: no level is being played";
        pilot->set_enabled(on);
        return std::nullopt;
    };
    hooks.teleport = [w](Object& target) { return teleport_player(*w, target); };
}

}  // namespace tg
