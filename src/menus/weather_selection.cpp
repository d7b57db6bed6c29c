/*
 * Lets the player choose a weather, keeping the choice and one unlock flag per weather in the
 * preferences instead of in fields. A tap stores the choice, then either repaints the buttons or
 * requests a rewarded ad whose completion sets the flag and repaints. Painting reads everything
 * back from the preferences, so it must follow the writes.
 */
#include "menus/weather_selection.h"

#include "ads/ads_controller.h"
#include "core/prefs_keys.h"
#include "level/ui_manager.h"
#include "menus/menu_common.h"
#include "platform/fx.h"
#include "platform/world.h"

namespace tg {

using namespace menu;

namespace {

void set_shine(Image& face, bool on) {
    if (auto* shine = face.get_component<ShineEffect>()) shine->set_enabled(on);
}

}  // namespace

void WeatherSelectionHandler::on_enable() {
    if (Text* score = ScoreText.get()) score->set_text(std::to_string(prefs().get_int("Score")));
    // Must precede the check below, which reads these flags to decide which buttons become
    // interactable.
    for (int i = 0; i < kAlwaysUnlocked; ++i) prefs().set_int(keys::weather(i), 1);
    WeatherAvailabilityCheck();
    for (std::size_t i = 0; i < WeatherButtons.size(); ++i) {
        if (Button* button = WeatherButtons[i].get()) {
            const int index = static_cast<int>(i);
            button->on_click.add([this, index] { OnModeButtonClick(index); });
        }
    }
    bind(NextButton, this, &WeatherSelectionHandler::MoveForward);
    bind(Back, this, &WeatherSelectionHandler::MoveBack);
}

void WeatherSelectionHandler::on_disable() {
    for (const Ref<Button>& button : WeatherButtons) {
        // Drops every listener on the button; otherwise reopening the panel would add a second one
        // and a single tap would run the handler twice.
        if (button) button->on_click.remove_all();
    }
    unbind(NextButton, this, &WeatherSelectionHandler::MoveForward);
    unbind(Back, this, &WeatherSelectionHandler::MoveBack);
}

void WeatherSelectionHandler::WeatherAvailabilityCheck() {
    for (std::size_t n = 0; n < WeatherButtons.size(); ++n) {
        // The two lists may differ in length: a button without a matching image is still enabled,
        // just not painted.
        Image* face = n < SelectorImage.size() ? SelectorImage[n].get() : nullptr;
        if (prefs().get_int(keys::weather(static_cast<int>(n))) == 1) {
            log().error("Bhai bhai bhai ");
            if (face) face->set_sprite(AvailableSprite);
            if (Button* button = WeatherButtons[n].get()) button->set_interactable(true);
        }
        // Clears the shine on every face first, so the previous choice loses its highlight before
        // the selected one gains it.
        if (face) set_shine(*face, false);
    }
    const int selected =
        stored_index(prefs(), log(), "SelectedWeather", SelectorImage.size(), "weathers");
    if (selected < static_cast<int>(SelectorImage.size())) {
        if (Image* face = SelectorImage[static_cast<std::size_t>(selected)].get()) {
            face->set_sprite(selectedSprite);
            set_shine(*face, true);
        }
    }
}

void WeatherSelectionHandler::OnModeButtonClick(int index) {
    log().error("Index " + std::to_string(index));
    // A second tap on the stored weather confirms it: with 2 stored, tapping 2 moves on, while
    // tapping 3 stores 3.
    if (index == prefs().get_int("SelectedWeather")) {
        MoveForward();
        return;
    }
    play_sound("Click");
    // Stored before the ad is requested, because WeatherUnLocking reads this key to learn which
    // flag to set.
    prefs().set_int("SelectedWeather", index);
    if (prefs().get_int(keys::weather(index)) != 0) {
        WeatherAvailabilityCheck();
    } else if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowRewardedAd_Admob(0, AdCallback(this, &WeatherSelectionHandler::RewardComplete),
                                  AdCallback(this, &WeatherSelectionHandler::ShowNoRewardedBar));
    }
}

void WeatherSelectionHandler::RewardComplete() {
    WeatherUnLocking();
}

void WeatherSelectionHandler::WeatherUnLocking() {
    prefs().set_int(keys::weather(prefs().get_int("SelectedWeather")), 1);
    WeatherAvailabilityCheck();
}

void WeatherSelectionHandler::ShowNoRewardedBar() {
    set_active(RewardedAdNotAvailableBar, true);
    // Restarts the countdown: calls at 0 s and 1.5 s hide the bar at about 3.5 s, not 2 s.
    if (crtn) stop_routine(crtn);
    crtn = start_routine(hide_bar(), "HideBar");
}

Routine WeatherSelectionHandler::hide_bar() {
    co_await seconds(kNoRewardedBarTime);
    set_active(RewardedAdNotAvailableBar, false);
    crtn = {};
}

void WeatherSelectionHandler::MoveForward() {
    play_sound("Click");
    if (UiManager* manager = UiManager::instance.get())
        set_active(manager->LevelSelectionParent, true);
    object().set_active(false);
}

void WeatherSelectionHandler::MoveBack() {
    play_sound("Click");
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->ModeSelection, true);
    object().set_active(false);
}

}  // namespace tg
