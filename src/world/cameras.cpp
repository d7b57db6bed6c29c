/*
 * Moves, shakes and switches the cameras of the garage and the level. The garage camera keeps a
 * wanted pitch and yaw, written by drags, the automatic spin or the reset, and rotate_camera eases
 * towards them around the pivot; during a glide a tween moves it and update stands still. Several
 * components publish themselves in a static reference from awake or start, so users of it must
 * come later.
 */
#include "world/cameras.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/fx.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/world.h"
#include "world/memory_tiers.h"

namespace tg {
namespace {

// A critically damped spring towards `target`: reaches it in about `smooth_time` without
// overshooting; `velocity` carries the spring's state from frame to frame.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt) {
    smooth_time = std::max(0.0001f, smooth_time);
    // With no time passed the velocity stays as it was, and the division by dt below cannot meet
    // 0.
    if (dt <= 0) return current;
    float omega = 2.0f / smooth_time;
    float x = omega * dt;
    // Approximates exp(-x). With smooth_time 0.2 and dt 0.02, omega is 10, x 0.2 and decay about
    // 0.819; from 0 at rest towards 10, temp is -2 and the result about 0.17.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never past the target.
    if ((target - current > 0) == (result > target)) {
        result = target;
        // result equals target here, so the velocity becomes 0 and the next move starts from rest.
        velocity = (result - target) / dt;
    }
    return result;
}

// Each axis runs on its own and angles are not wrapped, so a yaw of 720 eases back to 0 through
// two full turns.
Vec3 smooth_damp(Vec3 current, Vec3 target, Vec3& velocity, float smooth_time, float dt) {
    return {smooth_damp(current.x, target.x, velocity.x, smooth_time, dt),
            smooth_damp(current.y, target.y, velocity.y, smooth_time, dt),
            smooth_damp(current.z, target.z, velocity.z, smooth_time, dt)};
}

}  // namespace

// ---- OnDragCameraRotater ------------------------------------------------------------------

void OnDragCameraRotater::awake() {
    instance = this;
}

void OnDragCameraRotater::start() {
    InitialTargetAssignment();
}

void OnDragCameraRotater::InitialTargetAssignment() {
    const int index = prefs().get_int("SelectedTruck");
    // The sign is tested before the cast, which would turn -1 into a huge index. On failure
    // _target keeps its old value.
    if (index < 0 || static_cast<std::size_t>(index) >= Targets.size()) {
        log().error("OnDragCameraRotater: no garage pivot for truck " + std::to_string(index));
        return;
    }
    _target = Targets[static_cast<std::size_t>(index)];
}

void OnDragCameraRotater::OnDrag(const PointerEventData& eventData) {
    isRotateDrag = true;
    _rotationY += eventData.delta.x * _dragSensitivity;
    _rotationX -= eventData.delta.y * _dragSensitivity;
    recentDrag = _rotationY;
    rotate_camera();
    useCameraRotation = true;
}

void OnDragCameraRotater::OnEndDrag(const PointerEventData&) {
    isRotateDrag = false;
}

void OnDragCameraRotater::update() {
    // max keeps the modulo from dividing by 0. While MovingTarget is set, the position belongs to
    // the glide's tween.
    if (MovingTarget || time().frame_count() % std::max(1, interval) != 0) return;
    if (isRotateDrag) {
        rotate_camera();
    } else if (autoDrag) {
        _rotationY += time().delta_time() * rotationSpeed;
        // The pitch falls too, until rotate_camera clamps it: from 0 at 5 degrees per second it
        // reaches -40 after 8 s and stays there.
        _rotationX -= time().delta_time() * rotationSpeed;
        recentDrag = _rotationY;
        rotate_camera();
        useCameraRotation = true;
    } else {
        _rotationY = reset_rotationY;
        _rotationX = reset_rotationX;
        rotate_camera();
        useCameraRotation = false;
    }
}

void OnDragCameraRotater::rotate_camera() {
    // Written back, so a drag beyond the limit is not stored: 38 + 6 becomes 40, and dragging back
    // takes effect at once.
    _rotationX = std::clamp(_rotationX, _rotationXMinMax.x, _rotationXMinMax.y);
    _currentRotation = smooth_damp(_currentRotation, {_rotationX, _rotationY, 0}, _smoothVelocity,
                                   _smoothTime, time().delta_time());
    transform().set_local_euler_angles({_currentRotation.x, _currentRotation.y + kYawOffset, 0});
    if (Object* target = _target.get()) {
        // Needs the rotation set above: the camera backs off along its new forward axis, which
        // keeps the pivot in the centre of view.
        transform().set_position(target->transform().position() -
                                 transform().forward() * _distanceFromTarget);
    }
}

void OnDragCameraRotater::MoveToTarget(int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Targets.size() ||
        !Targets[static_cast<std::size_t>(Index)]) {
        log().error("OnDragCameraRotater: no garage pivot for truck " + std::to_string(Index));
        return;
    }
    MovingTarget = true;
    _target = Targets[static_cast<std::size_t>(Index)];
    // Without this two tweens would move the camera, and the older one's end would clear
    // MovingTarget too early.
    _moveTween.kill(false);
    Vec3 to = _target->transform().position() - transform().forward() * _distanceFromTarget;
    Ref<OnDragCameraRotater> self(this);
    _moveTween = tween::move(transform(), to, duration).on_complete([self] {
        if (self) self->MovingTarget = false;
    });
    if (truck_chosen) truck_chosen(Index);
}

// ---- FollowFromAbove ----------------------------------------------------------------------

void FollowFromAbove::awake() {
    instance = this;
}

void FollowFromAbove::late_update() {
    Object* followed = target.get();
    if (!followed) return;
    const Transform& aim = followed->transform();
    // Share of the gap closed this frame: 0.02 s * 3 = 0.06. The clamp stops a long frame from
    // overshooting, as 0.5 s would give 1.5.
    const float t = std::clamp(time().delta_time() * damping, 0.0f, 1.0f);
    Vec3 wanted = aim.position() + Vec3::up() * height - aim.forward() * distance;
    transform().set_position(lerp(transform().position(), wanted, t));
    Vec3 own = transform().euler_angles();
    // delta_angle is there for the wrap at 360: from 350 to 10 a plain difference would turn -340
    // degrees instead of 20.
    float yaw = own.y + t * delta_angle(own.y, aim.euler_angles().y);
    transform().set_euler_angles({own.x, yaw, own.z});
}

// ---- CameraOrbit --------------------------------------------------------------------------

void CameraOrbit::update() {
    Object* centre = target.get();
    if (!rotate || !centre) return;
    angle += speed * time().delta_time();
    const float a = angle * kDegToRad;
    Vec3 at = centre->transform().position();
    // Angle 0 lies along X and 90 along Z: with radius 10 and height 5, 90 gives (0, 5, 10) from
    // the target. At 20 degrees per second a circle takes 18 s.
    transform().set_position(at + Vec3{std::cos(a) * radius, height, std::sin(a) * radius});
    transform().look_at(at);
}

// ---- shakes -------------------------------------------------------------------------------

void CameraShake::on_enable() {
    if (auto* camera_shaker = get_component<CameraShaker>()) {
        camera_shaker->shake_once(kMagnitude, kRoughness, kFadeIn, kFadeOut);
    }
}

void shaker::start() {
    ins = this;
    shake();
}

void shaker::shake() {
    Camera* camera = cam.get();
    if (!camera) return;
    if (auto* camera_shaker = camera->get_component<CameraShaker>()) {
        camera_shaker->shake_once(CameraShake::kMagnitude, CameraShake::kRoughness,
                                  CameraShake::kFadeIn, CameraShake::kFadeOut);
    }
}

// ---- CameraFarAccordingToDevice -----------------------------------------------------------

std::optional<float> CameraFarAccordingToDevice::far_clip_for_tier() {
    // DeviceCapabilityChecker sets at most one of these flags in its start, so 5 GB sets only
    // under6 and gives 400. Read them after that start has run.
    const MemoryTier tier = MemoryTier::current();
    if (tier.under8) return 600.0f;
    if (tier.under6) return 400.0f;
    if (tier.under4) return 300.0f;
    if (tier.under2) return 250.0f;
    return std::nullopt;
}

void CameraFarAccordingToDevice::on_enable() {
    Camera* camera = TargetCamera.get();
    if (!camera) return;
    if (auto far = far_clip_for_tier()) camera->set_far_clip(*far);
}

// ---- DashCameraController -------------------------------------------------------------

void DashCameraController::awake() {
    instance = this;
}

void DashCameraController::SwitchCamera() {
    // The three dashboard slots switch together and the driving camera takes the opposite state.
    // RightBackCamera is left alone.
    const bool dashboard = !CameraToggle;
    for (const Ref<Camera>& camera : DashCamera) {
        if (camera) camera->set_enabled(dashboard);
    }
    if (DrivingCamera) DrivingCamera->set_enabled(!dashboard);
    CameraToggle = dashboard;
}

}  // namespace tg
