/*
 * Shows one shared alert panel in three forms and sizes its box to the message. Each ShowAlert
 * call sets the close-on-tap trigger, texts and buttons before the panel is shown. The flag
 * showAlertCalled joins the forms: an Ok or Yes/No alert raises it, which makes a waiting
 * auto-hide routine end without closing the panel that now belongs to the newer alert. Triggers
 * are destroyed only at the end of the frame, so removed ones are remembered and passed over.
 */
#include "menus/alert_dialog.h"

#include <algorithm>

#include "platform/world.h"

namespace tg {

void AlertMessage::awake() {
    // The first living instance stays and a later duplicate destroys its own object. Once the
    // first is gone its Ref tests false, and the next one to awake takes over.
    if (AlertMessage::Instance && AlertMessage::Instance.get() != this) {
        world().destroy(object());
        return;
    }
    Instance = this;
}

void AlertMessage::start() {
    // Wired in start, which runs once, and not in on_enable, where each re-enabling would add the
    // handlers again.
    if (Button* b = yesButton.get()) b->on_click.add(this, &AlertMessage::OnClick_YesButton);
    if (Button* b = noButton.get()) b->on_click.add(this, &AlertMessage::OnClick_NoButton);
    if (Button* b = okayButton.get()) b->on_click.add(this, &AlertMessage::HideAlert);
}

void AlertMessage::on_enable() {
    RegisterCloseEvent();
}

void AlertMessage::on_disable() {
    UnregisterCloseEvent();
}

void AlertMessage::RegisterCloseEvent() {
    Object* panel = alertPanel.get();
    if (!panel) return;
    PointerEventTrigger* trigger = nullptr;
    for (PointerEventTrigger* t : panel->get_components<PointerEventTrigger>()) {
        // A trigger already marked for destruction would take the new entry with it at the end of
        // the frame, so it is passed over and a fresh one is added if none is left.
        if (!removed(t)) {
            trigger = t;
            break;
        }
    }
    if (!trigger) trigger = &panel->add_component<PointerEventTrigger>();
    Ref<AlertMessage> self(this);
    trigger->add(PointerEventType::Click, [self](const PointerEventData&) {
        if (self) self->HideAlert();
    });
}

void AlertMessage::UnregisterCloseEvent() {
    Object* panel = alertPanel.get();
    if (!panel) return;
    for (PointerEventTrigger* trigger : panel->get_components<PointerEventTrigger>()) {
        if (removed(trigger)) continue;
        // The entries go at once because the trigger itself lives until the frame ends; a tap
        // before then must not close the new alert.
        trigger->clear_entries();
        world().destroy(*trigger);
        removedTriggers_.emplace_back(trigger);
        return;
    }
}

bool AlertMessage::removed(const PointerEventTrigger* trigger) {
    // Destroyed triggers are dropped first, which keeps the list from growing with each alert.
    std::erase_if(removedTriggers_, [](const auto& r) { return !r; });
    return std::any_of(removedTriggers_.begin(), removedTriggers_.end(),
                       [trigger](const auto& r) { return r.get() == trigger; });
}

void AlertMessage::ShowAlert_Ok(const std::string& title, const std::string& message) {
    showAlertCalled = true;
    // A tap on the panel must not dismiss this alert; it closes through its button.
    UnregisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(false, false, true);
    ShowAlertPanel();
}

void AlertMessage::ShowAlert_YesNo(const std::string& title, const std::string& message,
                                   std::function<void()> yes, std::function<void()> no) {
    showAlertCalled = true;
    UnregisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(true, true, false);
    // Replaces the handlers of the previous question. An empty function is allowed: the button
    // then only closes the panel.
    Yes = std::move(yes);
    No = std::move(no);
    ShowAlertPanel();
}

void AlertMessage::ShowAlert_AutoHide(const std::string& title, const std::string& message,
                                      float maxDisplayTime) {
    // Must be false before the routine starts, or its loop would end at once and leave the panel
    // open.
    showAlertCalled = false;
    RegisterCloseEvent();
    SetAlertPanelTexts(title, message);
    SetAlertPanelButtons(false, false, false);
    // The countdown of an earlier auto-hide alert would otherwise close this one too soon.
    if (autoHideRoutine_) stop_routine(autoHideRoutine_);
    autoHideRoutine_ = start_routine(ShowAndHideAlert(maxDisplayTime), "ShowAndHideAlert");
}

void AlertMessage::HideAlert() {
    showAlertCalled = false;
    if (Object* panel = alertPanel.get()) panel->set_active(false);
}

void AlertMessage::OnClick_YesButton() {
    if (Yes) Yes();
    HideAlert();
}

void AlertMessage::OnClick_NoButton() {
    if (No) No();
    HideAlert();
}

void AlertMessage::ShowAlertPanel() {
    if (Object* panel = alertPanel.get()) panel->set_active(true);
    Text* message = messageText.get();
    RectTransform* box = dialogueBoxRect.get();
    if (!message || !box) return;
    message->set_word_wrap(true);
    message->set_overflow(TextOverflow::Overflow);
    // Twice: the first sizing sets the width, the second measures the height at that width.
    box->set_size({GetCanvasMaxWidth(), message->preferred_height()});
    box->set_size({GetCanvasMaxWidth(), message->preferred_height()});
}

void AlertMessage::SetAlertPanelTexts(const std::string& title, const std::string& message) {
    if (Text* t = titleText.get()) {
        t->set_text(title);
        // The title's parent serves as its box, so an empty title hides the whole box and not just
        // the text.
        if (Object* box = t->object().parent()) box->set_active(!title.empty());
    }
    if (Text* m = messageText.get()) m->set_text(message);
}

void AlertMessage::SetAlertPanelButtons(bool showYesButton, bool showNoButton,
                                        bool showOkayButton) {
    if (Button* b = yesButton.get()) b->object().set_active(showYesButton);
    if (Button* b = noButton.get()) b->object().set_active(showNoButton);
    if (Button* b = okayButton.get()) b->object().set_active(showOkayButton);
}

float AlertMessage::GetCanvasMaxWidth() const {
    const RectTransform* canvas = canvasRect.get();
    float width = canvas ? canvas->rect().width : 0;
    // The padding is the share taken off the full width, not per side: a canvas 1000 wide with
    // padding 20 gives 800. Without a canvas the width is 0.
    return width * (1.0f - static_cast<float>(paddingPercentageHorizontal) / 100.0f);
}

Routine AlertMessage::ShowAndHideAlert(float displayTime) {
    ShowAlertPanel();
    float elapsed = 0;
    // Frame times are added up, so the panel closes on the first frame at or past displayTime: at
    // 0.25 s a frame, a time of 1 takes four passes. With zero or less the loop is skipped and the
    // panel closes at once.
    while (elapsed < displayTime && !showAlertCalled) {
        elapsed += time().delta_time();
        co_await next_frame();
    }
    // If another alert has raised the flag, the panel is now its own and stays open.
    if (!showAlertCalled) HideAlert();
    autoHideRoutine_ = {};
}

// ---- CustomUIHandler ---------------------------------------------------------------------

void CustomUIHandler::on_enable() {
    // The token is kept so that on_disable removes exactly this handler and leaves others on the
    // button alone.
    if (Button* b = SceneResetButton.get()) sceneResetToken_ = b->on_click.add([] {});
}

void CustomUIHandler::on_disable() {
    if (Button* b = SceneResetButton.get()) b->on_click.remove(sceneResetToken_);
    sceneResetToken_ = {};
}

}  // namespace tg
