#pragma once
// The scene's dialog service: an alert with Ok, a question with Yes and No, or an alert
// without buttons that hides itself after a time or on a tap anywhere on the panel. Plus two
// components that stand in the scenes without behaviour of their own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class AlertMessage : public Component {
  public:
    static inline Ref<AlertMessage> Instance;

    Ref<Object> alertPanel;
    Ref<RectTransform> titleBoxRect;
    Ref<Text> titleText;
    Ref<RectTransform> dialogueBoxRect;
    Ref<Text> messageText;
    std::int32_t paddingPercentageHorizontal = 20;
    std::function<void()> Yes;
    std::function<void()> No;
    Ref<Button> yesButton;
    Ref<Button> noButton;
    Ref<Button> okayButton;
    bool showAlertCalled = false;
    Ref<RectTransform> canvasRect;
    Ref<Text> tempText;

    void ShowAlert_Ok(const std::string& title, const std::string& message);
    void ShowAlert_YesNo(const std::string& title, const std::string& message,
                         std::function<void()> yes, std::function<void()> no);
    void ShowAlert_AutoHide(const std::string& title, const std::string& message,
                            float maxDisplayTime);
    void HideAlert();
    void OnClick_YesButton();
    void OnClick_NoButton();

  protected:
    void awake() override;
    void start() override;
    void on_enable() override;
    void on_disable() override;

  private:
    void ShowAlertPanel();
    void SetAlertPanelTexts(const std::string& title, const std::string& message);
    void SetAlertPanelButtons(bool showYesButton, bool showNoButton, bool showOkayButton);
    float GetCanvasMaxWidth() const;
    void RegisterCloseEvent();
    void UnregisterCloseEvent();
    Routine ShowAndHideAlert(float displayTime);

    RoutineHandle autoHideRoutine_;
    bool removed(const PointerEventTrigger* trigger);

    // Triggers removed this frame live until the frame ends; close-on-tap set again in the
    // same frame must not go onto them.
    std::vector<Ref<PointerEventTrigger>> removedTriggers_;
};

// Stands in the gameplay scene; only gives the scene-reset button an empty click handler.
class CustomUIHandler : public Component {
  public:
    Ref<Button> SceneResetButton;
    Ref<Button> DashCameraButton;
    Ref<Button> WiperButton;

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    EventToken sceneResetToken_;
};

// A marker component of the scenes, without behaviour.
class mask : public Component {};

}  // namespace tg
