#pragma once
// The autopilot: drives the player's truck along the current leg of the level's route (to
// the trailer pickup, then to the finish) by pure pursuit of the leg's drive line, slowing for
// corners and stopping for traffic and pedestrians ahead. It starts the engine and picks the
// forward gear with the HUD's own buttons, as a player would.
//
// Scripts switch it with `autopilot on|off`; `--autoplay` asks for it before the gameplay
// scene is built. `teleport PATH` puts the truck (and a coupled trailer) at any object.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/script_hooks.h"
#include "platform/world.h"

namespace tg {

class VehicleController;
class TrailerController;
class Collider;
class TrafficCar;

// One level's two legs as drive lines; the first is empty when the truck brings its trailer.
struct AutopilotRoute {
    std::vector<Vec3> pickup;
    std::vector<Vec3> finish;
    // Centres of the crossings each leg drives through.
    std::vector<Vec3> pickup_crossings;
    std::vector<Vec3> finish_crossings;
    // Metres at the start of the finish leg where the truck merges from the kerb into the lane.
    float finish_merge = 0;
};

class Autopilot : public Component {
  public:
    static constexpr float kCruiseSpeed = 9.0f;  // m/s, about 32 km/h
    static constexpr float kCornerAccel = 1.1f;  // sideways m/s^2 a corner is taken with
    static constexpr float kPlanBraking = 1.4f;  // m/s^2 the speed plan brakes with
    static constexpr float kStopGap = 4.0f;      // metres kept to anything ahead, standing
    static constexpr float kWheelBase = 3.85f;
    static constexpr float kRearAxleBehind = 1.65f;
    static constexpr float kTruckFront = 3.4f;
    static constexpr float kCorridorHalfWidth = 2.6f;
    static constexpr int kScanEverySteps = 4;          // obstacle scan rate, in fixed steps
    static constexpr int kReportEverySteps = 100;      // a debug line every 2 s of driving
    static constexpr float kReleaseAfterStanding = 6;  // seconds
    static constexpr float kJunctionHalf = 7;          // half the side of a crossing box

    std::vector<AutopilotRoute> routes;  // by level index
    float junctionHalfSize = kJunctionHalf;

    // Which leg it follows now: 0 to the pickup, 1 to the finish, -1 when there is nothing.
    int leg() const { return leg_; }
    float target_speed() const { return target_speed_; }
    float obstacle_gap() const { return obstacle_gap_; }

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void fixed_update() override;

  private:
    const std::vector<Vec3>* current_line();
    bool ready_to_drive(VehicleController& truck);
    void start_engine_and_gear(VehicleController& truck);
    void steer(VehicleController& truck, const std::vector<Vec3>& line);
    void control_speed(VehicleController& truck, float wanted);
    float project(const std::vector<Vec3>& line, Vec3 p, float from, float window) const;
    float corner_speed(const std::vector<Vec3>& line, float s) const;
    void scan_obstacles(const std::vector<Vec3>& line, Object& truck);
    void hold(VehicleController& truck);
    void report(VehicleController& truck, const std::vector<Vec3>& line);
    // The crossing ahead is the truck's: cars coming to it wait until truck and trailer have
    // crossed (the traffic gives way only to what is already in front of it). The truck itself
    // waits at the crossing's edge while a car is still inside.
    void reserve_crossing(const std::vector<Vec3>& line, const std::vector<Vec3>& crossings);
    void release_traffic();
    const std::vector<Vec3>* current_crossings() const;
    // Merging from the kerb: is a car coming up the lane, or beside the truck?
    bool merge_blocked(const std::vector<Vec3>& line);

    int leg_ = -1;
    int last_leg_ = -2;
    float along_ = 0;  // arc length of the truck on its line
    float target_speed_ = 0;
    float obstacle_gap_ = 1e9f;
    float standing_ = 0;        // seconds the truck has stood while it wants to drive
    float to_crossing_ = 1e9f;  // metres from the front to the reserved crossing's edge
    bool crossing_busy_ = false;
    bool merge_blocked_ = false;
    int steps_ = 0;
    Ref<VehicleController> driven_;
    std::vector<Collider*> overlap_;
    std::vector<Ref<TrafficCar>> held_;
    std::vector<TrafficCar*> cars_;
};

// This world's wish for the autopilot: kept across scene loads so that a level started by
// Retry or Next is driven too.
class AutopilotRequest : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::state;
    static AutopilotRequest& of(World& world);
    bool on = false;
};

// Fills the script driver's `autopilot` and `teleport` hooks.
void install_autopilot_hooks(World& world);

// Puts the player truck and a coupled trailer at the target's position and heading, at rest.
HookError teleport_player(World& world, Object& target);

}  // namespace tg
