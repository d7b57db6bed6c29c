#pragma once
// Small camera components around the driving camera: the garage orbit camera that follows the
// player's drags, a camera trailing the truck from above, an orbiting camera, the engine-start
// shake and a far clipping distance that shrinks with the device's memory.
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace tg {

class Camera;

// The garage camera of vehicle selection: orbits the shown truck while dragged, eases back to
// its resting angle when let go (or spins by itself), and glides to another truck.
class OnDragCameraRotater : public Component {
  public:
    static inline Ref<OnDragCameraRotater> instance;
    static constexpr float kYawOffset = 160;

    float _dragSensitivity = 3;  // degrees per pixel
    float _rotationY = 0;        // wanted yaw, before the fixed offset
    float _rotationX = 0;        // wanted pitch
    float reset_rotationX = 0;
    float reset_rotationY = 0;
    Ref<Object> _target;
    float _distanceFromTarget = 3;
    Vec3 _currentRotation{};
    Vec3 _smoothVelocity{};
    float _smoothTime = 0.2f;
    Vec2 _rotationXMinMax{-40, 40};
    float rotationSpeed = 5;  // degrees per second of the automatic spin
    bool useCameraRotation = false;
    bool autoDrag = false;
    int interval = 1;  // update every interval-th frame
    bool isRotateDrag = false;
    float recentDrag = 0;
    std::vector<Ref<Object>> Targets;  // one pivot per garage truck, by truck index
    float duration = 1;                // of the glide to another truck
    bool MovingTarget = false;
    Tween _moveTween;
    // Told the truck each glide goes to, at once (the garage scene lights that truck).
    std::function<void(int index)> truck_chosen;

    void OnDrag(const PointerEventData& eventData);
    void OnEndDrag(const PointerEventData& eventData);
    void MoveToTarget(int Index);
    void InitialTargetAssignment();

  protected:
    void awake() override;
    void start() override;
    void update() override;

  private:
    void rotate_camera();
};

// Trails the player's truck from above and behind with damping.
class FollowFromAbove : public Component {
  public:
    static inline Ref<FollowFromAbove> instance;

    Ref<Object> target;
    float height = 10;
    float distance = 5;
    float damping = 3;

  protected:
    void awake() override;
    void late_update() override;
};

// Circles a target at a fixed radius and height while looking at it.
class CameraOrbit : public Component {
  public:
    Ref<Object> target;
    float radius = 10;
    float speed = 20;  // degrees per second
    float height = 5;
    bool rotate = false;
    float angle = 0;  // degrees

  protected:
    void update() override;
};

// Starts a one-off shake of the shaker on its own object each time it is enabled.
class CameraShake : public Component {
  public:
    static constexpr float kMagnitude = 2.5f;
    static constexpr float kRoughness = 5;
    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;

  protected:
    void on_enable() override;
};

// Shakes the camera `cam` once on its first frame, and again on each shake().
class shaker : public Component {
  public:
    static inline Ref<shaker> ins;  // the last started shaker

    Ref<Camera> cam;

    void shake();

  protected:
    void start() override;
};

// Shortens its camera's far clipping distance on devices with less memory.
class CameraFarAccordingToDevice : public Component {
  public:
    Ref<Camera> TargetCamera;

    // The far clip for the current memory tier, or none above 8 GB.
    static std::optional<float> far_clip_for_tier();

  protected:
    void on_enable() override;
};

// The dashboard camera switcher: the HUD's camera button swaps the cab's views and the
// driving camera.
class DashCameraController : public Component {
  public:
    static inline Ref<DashCameraController> instance;

    // Slot 0 the driver's view, 1 a second dashboard camera, 2 the left rear-view camera;
    // the truck's cab fills them when it is enabled.
    std::array<Ref<Camera>, 3> DashCamera;
    // The right rear-view camera, switched by the HUD's mirror button.
    Ref<Camera> RightBackCamera;
    // The camera of the vehicle package's driving camera.
    Ref<Camera> DrivingCamera;
    // True while the dashboard view is shown.
    bool CameraToggle = false;

    // One press of the camera button: dashboard view <-> driving camera.
    void SwitchCamera();

  protected:
    void awake() override;
};

}  // namespace tg
