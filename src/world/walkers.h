#pragma once
// Things that move by themselves: pedestrians and animals that play an animation and walk a
// loop of waypoints, props that travel a chain of waypoints to its end, and a car that drives
// itself along waypoints through its vehicle controller's inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/vehicle.h"

namespace tg {

enum class Movement : std::int32_t {
    Running = 0,
    Walking = 1,
    Idle = 2,
    Talking = 3,
    Sitting = 4,
    SittingIdle = 5,
    Drum = 6,
    Dance = 7,
};

// The animation trigger of each kind of movement ("Running", "Walk", ...).
const char* animation_trigger(Movement movement);
// Whether the kind stands in place (everything but running and walking).
bool stands_still(Movement movement);

class AIMovement : public Component {
  public:
    Ref<Object> MainMovingObject;
    Movement movementType = Movement::Walking;
    Ref<Animator> animator;
    std::vector<Ref<Object>> waypoints;
    float speed = 5;
    float Runningspeed = 5;
    float rotationSpeed = 180;
    bool StopMovement = false;
    int currentWaypoint = 0;

    void StartMovement();
    void ReverseArray();

    void on_trigger_enter(Collider& other) override;

  protected:
    void on_enable() override;
    void start() override;
    void fixed_update() override;

  private:
    void turn_towards_waypoint(int index);
    Routine Turn(Vec3 point);

    RoutineHandle turnRoutine_;
};

class ObjectMovementScript : public Component {
  public:
    float moveSpeed = 5;
    float lookSpeed = 5;
    std::vector<Ref<Object>> waypoints;
    int targetIndex = 0;
    bool isTurning = false;

    void DOLookAtNext(float duration);

    void on_trigger_enter(Collider& other) override;

  protected:
    void start() override;
    void update() override;
    void fixed_update() override;

  private:
    Object* Target() const;
};

class AutonomousDriver : public Component {
  public:
    std::vector<Ref<Object>> waypoints;
    float stopDistance = 2;
    int currentWP = 0;

  protected:
    void start() override;
    void update() override;

  private:
    Ref<VehicleController> controller_;
};

// A figure's walk, played with posed models: while its object moves over the ground its bodies
// show the poses of one walk cycle in turn, a pose every `step_length` metres (so the feet keep
// pace with the ground however fast it goes), and the standing pose once it stops.
class WalkCycle : public Component {
  public:
    static constexpr float kStandingSpeed = 0.2f;  // metres a second below which it stands
    static constexpr float kStandingAfterSeconds = 0.15f;

    std::string standing_model = "pedestrian";
    std::vector<std::string> step_models;  // one cycle of the walk, in order
    float step_length = 0.09f;             // metres a pose at full size (smaller figures: less)
    std::vector<Ref<MeshRenderer>> bodies;

  protected:
    void start() override;
    void update() override;

  private:
    void show_pose(std::size_t pose);

    Vec3 last_position_;
    float travelled_ = 0;
    float still_for_ = kStandingAfterSeconds;
    static constexpr std::size_t kStanding = static_cast<std::size_t>(-1);
    static constexpr std::size_t kNoPose = static_cast<std::size_t>(-2);
    std::size_t shown_ = kNoPose;  // the pose last put on the bodies, or kStanding
};

}  // namespace tg
