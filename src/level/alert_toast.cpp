/*
 * Shows alert lines from the log as a notice that hides itself after a while. A log capture only
 * stores the newest alert in pending_, and update() shows it on the component's next turn, then
 * counts down. Toast must not be this component's own object or an ancestor of it, as hiding it
 * would stop update().
 */
#include "level/alert_toast.h"

#include "ads/ads_controller.h"
#include "platform/log.h"
#include "platform/world.h"

namespace tg {

namespace {

std::string cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // The limit is in bytes. Cutting "aé" at 2 would split the two-byte é, so end moves back to 1
    // and the result is "a…".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // UTF-8
    return std::string(text.substr(0, end)) + "\u2026";
}

}  // namespace

void AlertToast::awake() {
    Log& log = world().log();
    // An alert written before this notice existed (while the first scene was built).
    for (const LogLine& line : log.history()) {
        if (line.alert) pending_ = Notice{line.headline, line.text};
    }
    capture_ = log.add_capture([this](const LogLine& line) {
        if (line.alert) pending_ = Notice{line.headline, line.text};
    });
}

void AlertToast::on_destroy() {
    // The capture holds a plain this pointer, so it must not outlive the component.
    if (capture_) world().log().remove_capture(capture_);
    capture_ = 0;
}

void AlertToast::on_enable() {
    if (Button* b = DismissButton.get()) b->on_click.add(this, &AlertToast::Hide);
}

void AlertToast::on_disable() {
    if (Button* b = DismissButton.get()) b->on_click.remove(this, &AlertToast::Hide);
}

bool AlertToast::covered_by_an_ad() {
    AdsController* ads = AdsController::Instance.get();
    AdmobManager* network = ads ? ads->_admobManager.get() : nullptr;
    return network && network->full_screen_ad_on_screen();
}

void AlertToast::update() {
    if (pending_) {
        Notice notice = std::move(*pending_);
        pending_.reset();
        Show(notice.headline, notice.message);
        return;
    }
    Object* toast = Toast.get();
    // The countdown stands still behind a full-screen ad, so the notice keeps its remaining time.
    if (!toast || !toast->active_self() || covered_by_an_ad()) return;
    // Unscaled time lets the notice run out even while the game is paused with a time scale of 0.
    seconds_left_ -= world().time().unscaled_delta_time();
    if (seconds_left_ <= 0) Hide();
}

void AlertToast::Show(std::string_view headline, std::string_view message) {
    if (Text* t = Headline.get())
        t->set_text(headline.empty() ? Log::kDefaultAlertHeadline : headline);
    if (Text* t = Message.get()) t->set_text(cut(message, kMaxMessageChars));
    if (Object* toast = Toast.get()) toast->set_active(true);
    seconds_left_ = kShowSeconds;
}

void AlertToast::Hide() {
    seconds_left_ = 0;
    if (Object* toast = Toast.get()) toast->set_active(false);
}

}  // namespace tg
