/*
 * Routes pointer events to the garage camera, the UI canvas and the level list, and swaps the
 * linear drag of the player's vehicle. A receiver names the event types it takes in receives, and
 * on_pointer_event passes them to handlers. SwipeDetector keeps its start point and a latch
 * between events, and PlayerDragHolder keeps the old drag between its two calls.
 */
#include "settings/touch_input.h"

#include <algorithm>
#include <cmath>

#include "menus/mode_level_selection.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "world/cameras.h"

namespace tg {

// ---- UIDrag -------------------------------------------------------------------------------

bool UIDrag::receives(PointerEventType type) const {
    return type == PointerEventType::Down || type == PointerEventType::Up ||
           type == PointerEventType::Drag || type == PointerEventType::EndDrag ||
           type == PointerEventType::BeginDrag;
}

void UIDrag::on_pointer_event(PointerEventType type, const PointerEventData& data) {
    switch (type) {
        case PointerEventType::Down:
            OnPointerDown();
            break;
        case PointerEventType::Up:
            OnPointerUp();
            break;
        case PointerEventType::Drag:
            OnDrag(data);
            break;
        case PointerEventType::EndDrag:
            OnEndDrag(data);
            break;
        default:
            break;
    }
}

void UIDrag::OnDrag(const PointerEventData& eventData) {
    if (OnDragCameraRotater* rotator = cameraRotator.get()) {
        // OnBackButton switches the rotater off, so a new drag has to switch it on again before
        // its update can go on easing the view.
        rotator->set_enabled(true);
        rotator->OnDrag(eventData);
    }
    isPressing = true;
}

void UIDrag::OnEndDrag(const PointerEventData& eventData) {
    if (OnDragCameraRotater* rotator = cameraRotator.get()) rotator->OnEndDrag(eventData);
    isPressing = false;
}

void UIDrag::OnPointerDown() {
    start_routine(Fade(false));
}

void UIDrag::OnPointerUp() {
    start_routine(Fade(true));
}

// Runs over frames until t passes 1. The clamp cuts the last step to exactly 1, so the alpha ends
// at exactly 1 (in) or 0 (out); at 0.02 s a frame, t grows by 0.05.
Routine UIDrag::Fade(bool in) {
    float t = 0;
    while (t <= 1) {
        t += kFadeRate * time().delta_time();
        const float k = std::clamp(t, 0.0f, 1.0f);
        if (CanvasGroup* group = MainCanvas.get()) group->set_alpha(in ? k : 1 - k);
        co_await next_frame();
    }
}

void UIDrag::OnBackButton() {
    // Off before the reset, or the rotater's next update would place the camera again.
    if (OnDragCameraRotater* rotator = cameraRotator.get()) rotator->set_enabled(false);
    ResetCam();
}

void UIDrag::ResetCam() {
    Object* home = cameraTransform.get();
    Object* camera = dragCameraTransform.get();
    if (!home || !camera) return;
    camera->transform().set_position(home->transform().position());
    camera->transform().set_rotation(home->transform().rotation());
}

Routine UIDrag::ResetCameraTransform() {
    float t = 0;
    while (t <= 1) {
        t += kFadeRate * time().delta_time();
        Object* home = cameraTransform.get();
        Object* camera = dragCameraTransform.get();
        if (!home || !camera) co_return;
        const float k = std::clamp(t, 0.0f, 1.0f);
        Transform& moved = camera->transform();
        // Blends from the current pose, not the starting one, so the steps compound: k of 0.05 and
        // then 0.1 leaves 0.95 * 0.9 = 0.855 of the way. The pass with k = 1 lands on the home
        // pose.
        moved.set_position(lerp(moved.position(), home->transform().position(), k));
        moved.set_rotation(slerp(moved.rotation(), home->transform().rotation(), k));
        co_await next_frame();
    }
    ResetCam();
}

// ---- SwipeDetector ------------------------------------------------------------------------

bool SwipeDetector::receives(PointerEventType type) const {
    return type == PointerEventType::BeginDrag || type == PointerEventType::Drag;
}

void SwipeDetector::on_pointer_event(PointerEventType type, const PointerEventData& data) {
    if (type == PointerEventType::BeginDrag) {
        OnBeginDrag(data);
    } else if (type == PointerEventType::Drag) {
        OnDrag(data);
    }
}

void SwipeDetector::OnBeginDrag(const PointerEventData& eventData) {
    startTouchPosition = eventData.position;
    hasSwiped = false;
}

void SwipeDetector::OnDrag(const PointerEventData& eventData) {
    if (hasSwiped) return;
    const float dx = eventData.position.x - startTouchPosition.x;
    // Measured from the start of the drag, sideways only. With the threshold at 50, dx = 60 pages
    // before, -60 pages after, and 49 waits for more movement.
    if (std::fabs(dx) < swipeThreshold) return;
    if (LevelSelectionController* levels = LevelSelectionController::instance.get()) {
        if (dx > 0) {
            levels->MoveLevelsBeforeSwipe();
        } else {
            levels->MoveLevelsAfterSwipe();
        }
    }
    // Latched even without a level controller; OnBeginDrag reopens it, so one drag pages at most
    // once.
    hasSwiped = true;
}

// ---- PlayerDragHolder ---------------------------------------------------------------------

void PlayerDragHolder::ApplyDrag() {
    VehicleController* vehicle = VehicleSceneManager::active_player_vehicle(world());
    Rigidbody* body = vehicle ? vehicle->rigidbody() : nullptr;
    if (!body) return;
    // Call RemoveDrag before applying again: a second ApplyDrag would read back DragValue and
    // store it as the default.
    defaultDrag = body->linear_drag();
    body->set_linear_drag(DragValue);
}

void PlayerDragHolder::RemoveDrag() {
    VehicleController* vehicle = VehicleSceneManager::active_player_vehicle(world());
    Rigidbody* body = vehicle ? vehicle->rigidbody() : nullptr;
    if (!body) return;
    body->set_linear_drag(defaultDrag);
}

}  // namespace tg
