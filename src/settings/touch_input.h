#pragma once
// Touch input of the menus and the level: the garage's touch surface that turns the orbit
// camera and fades the UI while a finger is down, the swipe that pages the level list, and
// the drag holder that slows the player's truck.
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tg {

class Camera;
class OnDragCameraRotater;

class UIDrag : public Component, public PointerReceiver {
  public:
    static constexpr float kFadeRate = 2.5f;  // per second: a fade takes about 0.4 s

    Ref<OnDragCameraRotater> cameraRotator;
    Ref<Object> cameraTransform;      // the camera's home pose
    Ref<Object> dragCameraTransform;  // the camera the drags move
    Ref<Camera> dragCamera;
    Ref<CanvasGroup> MainCanvas;
    bool isPressing = false;

    void OnDrag(const PointerEventData& eventData);
    void OnEndDrag(const PointerEventData& eventData);
    void OnPointerDown();
    void OnPointerUp();
    void OnBackButton();
    void ResetCam();
    Routine ResetCameraTransform();

    bool receives(PointerEventType type) const override;
    void on_pointer_event(PointerEventType type, const PointerEventData& data) override;

  private:
    Routine Fade(bool in);
};

class SwipeDetector : public Component, public PointerReceiver {
  public:
    Vec2 startTouchPosition;
    bool hasSwiped = false;
    float swipeThreshold = 50;  // pixels

    void OnBeginDrag(const PointerEventData& eventData);
    void OnDrag(const PointerEventData& eventData);

    bool receives(PointerEventType type) const override;
    void on_pointer_event(PointerEventType type, const PointerEventData& data) override;
};

class PlayerDragHolder : public Component {
  public:
    float DragValue = 2;
    float defaultDrag = 0;

    void ApplyDrag();
    void RemoveDrag();
};

}  // namespace tg
