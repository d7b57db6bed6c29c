#pragma once
// The trailer attach cutscene and the hook-up of the spawned truck and trailer.
//
// ObjectsInChildren (on the truck and on its trailer) points the trailing camera at the truck,
// hands the cutscene viewpoint and the attach point to the cutscene camera, hides the trailer's
// pickup trigger once it is coupled, and fails the level on a fail object. ParabolicMove flies
// the cutscene camera to the truck and back, coupling the trailer on the way back. MoveItUp
// raises a part of the scene when the camera has arrived and then ends the cutscene.
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"

namespace tg {

class CustomTrailerAttachPoint;

class ObjectsInChildren : public Component {
  public:
    // The cutscene camera's viewpoint on this vehicle.
    Ref<Object> CameraDestination;
    // This vehicle's trailer attach point.
    Ref<CustomTrailerAttachPoint> TrailerAttacher;
    Ref<Object> NavmeshPoint;
    Ref<Object> PlayerIcon;
    // The trailer's pickup trigger.
    Ref<Object> DirectionDetectionCollider;
    bool IsTrailer = false;

    void HideIcon();

    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    // Fail objects this vehicle overlaps, with how many of its colliders are inside: one
    // touch fails the level once, however many of the vehicle's colliders enter.
    std::vector<std::pair<Ref<Object>, int>> failTouches_;
    int& touches_of(Object& fail_object);
};

// On the attach cutscene's camera.
class ParabolicMove : public Component {
  public:
    static inline Ref<ParabolicMove> instance;

    static constexpr float kReturnTime = 2.5f;
    static constexpr int kTweenerCapacity = 500;
    static constexpr int kSequenceCapacity = 50;

    // The camera's viewpoint (the truck's CameraDestination).
    Ref<Object> target;
    float transitionDuration = 2;
    // The truck's trailer attach point.
    Ref<CustomTrailerAttachPoint> TrailerAttacher;

    void StartMovement();
    void StopMovement();
    void EnableFinishPoint();

  protected:
    void awake() override;
    void on_enable() override;
    void start() override;
    void on_disable() override;

  private:
    void MoveToTarget();
    static void show_vehicle_controls(bool on);
};

// Raises its object (the trailer's arms, a shutter) to `ValueOfY`, then ends the cutscene.
class MoveItUp : public Component {
  public:
    static constexpr float kRiseTime = 2;

    float ValueOfY = 0.346f;

    void PullUp();

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void Raised();
};

}  // namespace tg
