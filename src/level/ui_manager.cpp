/*
 * Opens a scene's first panel, starts its banners and music, and runs the loading bar that leads
 * to the next scene or the main menu. UiManager publishes itself in awake, and
 * loading_panel_controller finds the loading panel through that instance. The loading controller's
 * state links the two: it decides what a filled bar leads to, and UiManager reads it when enabled
 * to tell whether to open a menu panel. The state has to be set before the loading panel is
 * activated, as its on_enable reads it.
 */
#include "level/ui_manager.h"

#include "ads/ads_controller.h"
#include "level/game_sounds.h"
#include "platform/tween_ui.h"
#include "platform/world.h"

namespace tg {

namespace {

void set_active(const Ref<Object>& panel, bool active) {
    if (Object* o = panel.get()) o->set_active(active);
}

}  // namespace

// ---- UiManager ---------------------------------------------------------------------------

void UiManager::awake() {
    // Published first, because on_enable reaches the loading panel through this instance.
    instance = this;
    invoke("ShowBanner", kBannerDelay, [this] { ShowBanner(); });
    if (AdsController* ads = AdsController::Instance.get()) ads->HideBannerAd_Admob(2);
}

void UiManager::ShowBanner() {
    log().debug("playmusic");
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowBannerAd_Admob(0);
        ads->ShowBannerAd_Admob(1);
    }
    // The music does not depend on the ads: it starts even without an AdsController. Any scene
    // other than MainMenu gets BGM.
    play_sound(scenes().active_name() == "MainMenu" ? "BGMM" : "BGM");
}

void UiManager::on_enable() {
    LoadingPanelController* loading = loading_panel_controller();
    // Only an entry into the menu (the loading panel left at MainMenu) opens a panel; the
    // gameplay scene's loading panel rests at GamePlay, so nothing opens there.
    if (!loading || loading->state != LoadingPanelController::State::MainMenu) return;
    open_first_panel();
}

// Opens exactly one panel, the first step not yet done, so the order of the tests is the order of
// the first-run steps. PrivacyPolicy is tested by value, the other three by whether their key
// exists. With PrivacyPolicy at 1 and ProfilePanel stored but no AvatarPanel, AvatarSelection
// opens.
void UiManager::open_first_panel() {
    if (prefs().get_int("PrivacyPolicy") == 0) {
        set_active(PrivacyPolicyPanel, true);
    } else if (!prefs().has_key("ProfilePanel")) {
        set_active(PlayerProfile, true);
    } else if (!prefs().has_key("AvatarPanel")) {
        set_active(AvatarSelection, true);
    } else if (!prefs().has_key("CountryPanel")) {
        set_active(CountrySelection, true);
    } else {
        set_active(MainMenu, true);
        invoke("Soundstart", kMenuMusicDelay, [this] { Soundstart(); });
    }
}

void UiManager::Soundstart() {
    play_sound("BGMM");
    log().debug("bg");
}

void UiManager::Rateusgame() {
    play_sound("Click");
    device().open_url(RateUsLink);
}

void UiManager::ShowNoRewardedBar() {
    set_active(RewardedAdNotAvailableBar, true);
    // A repeated call restarts the time: called again after 1.5 s, the bar hides 3.5 s after the
    // first call.
    if (noRewardedBarRoutine_) stop_routine(noRewardedBarRoutine_);
    noRewardedBarRoutine_ = start_routine(hide_no_rewarded_bar(), "hide_no_rewarded_bar");
}

Routine UiManager::hide_no_rewarded_bar() {
    co_await seconds(kNoRewardedBarTime);
    set_active(RewardedAdNotAvailableBar, false);
    // Cleared so that the next call does not try to stop a routine that has ended.
    noRewardedBarRoutine_ = {};
}

// ---- LoadingPanelController --------------------------------------------------------------

LoadingPanelController* loading_panel_controller() {
    UiManager* manager = UiManager::instance.get();
    if (!manager) return nullptr;
    Object* panel = manager->LoadingPanel.get();
    return panel ? panel->get_component<LoadingPanelController>() : nullptr;
}

// Overwrites Duration and sceneIndex on each opening, so values set on them beforehand have no
// effect; choose by state instead. GamePlay, for example, gives 3 s and then scene 2.
void LoadingPanelController::apply_state() {
    switch (state) {
        case State::FromProfile:
            Duration = kFromProfileDuration;
            sceneIndex = kNoScene;
            break;
        case State::GamePlay:
            Duration = kGamePlayDuration;
            sceneIndex = 2;
            break;
        default:  // MainMenu, and any value outside the enumeration
            Duration = kMainMenuDuration;
            sceneIndex = 1;
            break;
    }
}

void LoadingPanelController::on_enable() {
    apply_state();
    // A bar still filling from an earlier opening would end this one early: start over.
    bar_.kill();
    Image* bar = SliderImage.get();
    // Without the image no tween starts, so bar_filled is not reached and the panel stays up.
    if (!bar) {
        log().error("LoadingPanelController: no SliderImage, the bar cannot run");
        return;
    }
    bar->set_fill_amount(0);
    // The callback holds a Ref and tests it, because the controller may be gone by the time the
    // bar is full.
    Ref<LoadingPanelController> self(this);
    bar_ = tween::fill_amount(*bar, 1.0f, Duration).set_ease(Ease::Linear).on_complete([self] {
        if (self) self->bar_filled();
    });
}

void LoadingPanelController::bar_filled() {
    if (sceneIndex != kNoScene) {
        scenes().load(sceneIndex);
        return;
    }
    // FromProfile ends here: no scene is loaded, the panel closes and the main menu of the same
    // scene appears.
    object().set_active(false);
    if (UiManager* manager = UiManager::instance.get()) {
        if (Object* menu = manager->MainMenu.get()) menu->set_active(true);
    }
}

}  // namespace tg
