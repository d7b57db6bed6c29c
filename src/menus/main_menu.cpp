/*
 * Fills the main menu from the stored preferences and turns its buttons into panel switches, store
 * links and a rewarded advertisement. on_enable refreshes the texts and the avatar, then binds the
 * buttons; on_disable removes the same pairs. Moving on means showing a panel held by UiManager
 * and then switching this object off. The coin balance lives in the "Score" preference, and the
 * text on screen is a copy rewritten after each change made here.
 */
#include "menus/main_menu.h"

#include "ads/ads_controller.h"
#include "level/game_sounds.h"
#include "level/ui_manager.h"
#include "menus/panel_bindings.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tg {

using panels::bind;
using panels::set_active;
using panels::unbind;

namespace {

// Takes a pointer to a UiManager member, so callers can name a panel without holding the manager,
// which is looked up on each call.
void show_panel(Ref<Object> UiManager::*panel) {
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->*panel, true);
}

}  // namespace

// Each pair added here needs its twin in on_disable, or the handler stays on its button while the
// menu is off.
void MainmenuHandler::on_enable() {
    set_active(GarageObjectParent, true);
    Initialization();
    bind(ProfileButton, this, &MainmenuHandler::ActiveProfilePanel);
    bind(PlayButton, this, &MainmenuHandler::MoveForward);
    bind(GarageButton, this, &MainmenuHandler::MoveForward);
    bind(ExitButton, this, &MainmenuHandler::ActiveExitPanel);
    bind(RateUsButton, this, &MainmenuHandler::Rateusgame);
    bind(PrivacyButton, this, &MainmenuHandler::ActivePrivacyPanel);
    bind(SettingButton, this, &MainmenuHandler::ActiveSettingsPanel);
    bind(MoreGamesButton, this, &MainmenuHandler::MoreGames);
    bind(WatchAdForCoinButton, this, &MainmenuHandler::WatchRewardedAd);
}

void MainmenuHandler::on_disable() {
    unbind(ProfileButton, this, &MainmenuHandler::ActiveProfilePanel);
    unbind(PlayButton, this, &MainmenuHandler::MoveForward);
    unbind(GarageButton, this, &MainmenuHandler::MoveForward);
    unbind(ExitButton, this, &MainmenuHandler::ActiveExitPanel);
    unbind(RateUsButton, this, &MainmenuHandler::Rateusgame);
    unbind(PrivacyButton, this, &MainmenuHandler::ActivePrivacyPanel);
    unbind(SettingButton, this, &MainmenuHandler::ActiveSettingsPanel);
    unbind(MoreGamesButton, this, &MainmenuHandler::MoreGames);
    unbind(WatchAdForCoinButton, this, &MainmenuHandler::WatchRewardedAd);
}

void MainmenuHandler::start() {
    // The comparison is strict: a device that reports exactly 4072 MB keeps the frame rate it has.
    if (device().system_memory_mb() > kMemoryForSixtyFps) device().set_target_frame_rate(60);
    invoke("ShowBanner", kBannerDelay, [this] { ShowBanner(); });
}

void MainmenuHandler::Initialization() {
    // Tests for the key and not the value, so a balance that has fallen to 0 is kept and not
    // refilled to 100.
    if (!prefs().has_key("Score")) prefs().set_int("Score", kFirstScore);
    if (Text* score = ScoreText.get()) score->set_text(std::to_string(prefs().get_int("Score")));
    if (Text* name = DriverNameText.get()) name->set_text(prefs().get_string("Name"));
    Image* avatar = DriverImage.get();
    const GameMutualDataHolder* data = GameMutualDataHolderObject.get();
    if (!avatar || !data) return;
    std::int32_t index = prefs().get_int("SelectedMaleChar");
    const auto count = static_cast<std::int32_t>(data->AvatarImages.size());
    // A bad index is replaced for display only; the preference keeps it, so the error is logged
    // again at the next opening. With no avatars count is 0, every index fails here, and the check
    // below leaves the picture alone.
    if (index < 0 || index >= count) {
        log().error("The stored avatar " + std::to_string(index) + " is none of the " +
                    std::to_string(count) + " avatars; avatar 0 is shown");
        index = 0;
    }
    if (count > 0) avatar->set_sprite(data->AvatarImages[static_cast<std::size_t>(index)]);
}

void MainmenuHandler::MoveForward() {
    play_sound("Click");
    show_panel(&UiManager::TruckSelection);
    CloseThisPanel();
}

void MainmenuHandler::ActiveProfilePanel() {
    play_sound("Click");
    show_panel(&UiManager::PlayerProfile);
    CloseThisPanel();
}

void MainmenuHandler::ActiveExitPanel() {
    play_sound("Click");
    show_panel(&UiManager::GameExit);
    CloseThisPanel();
}

void MainmenuHandler::Rateusgame() {
    play_sound("Click");
    device().open_url(rate_us_link);
}

// The menu stays on behind this panel; the other panel openers here end with CloseThisPanel.
void MainmenuHandler::ActivePrivacyPanel() {
    play_sound("Click");
    show_panel(&UiManager::PrivacyPolicyPanel);
}

void MainmenuHandler::ActiveSettingsPanel() {
    play_sound("Click");
    show_panel(&UiManager::SettingsPanel);
    CloseThisPanel();
}

void MainmenuHandler::MoreGames() {
    play_sound("Click");
    device().open_url(more_games_link);
}

void MainmenuHandler::CpOstrel() {
    play_sound("Click");
    device().open_url(other_game_link);
}

void MainmenuHandler::CloseThisPanel() {
    object().set_active(false);
}

// Asks for banners 0 and 1. start() schedules this once, a second ahead; if there is no ads
// controller by then, no banner is requested and nothing here tries again.
void MainmenuHandler::ShowBanner() {
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowBannerAd_Admob(0);
        ads->ShowBannerAd_Admob(1);
    }
}

void MainmenuHandler::WatchRewardedAd() {
    play_sound("Click");
    // The authoring tool pays the reward at once, without an advertisement, so the coin path can
    // be tried there.
    if (device().is_authoring_tool()) {
        GiveReward();
        return;
    }
    AdsController* ads = AdsController::Instance.get();
    if (!ads) return;
    // Nothing is paid at this point: the coins come when the ads controller calls GiveReward, and
    // the other callback shows the bar that says no ad was to be had.
    ads->ShowRewardedAd_Admob(0, AdCallback(this, &MainmenuHandler::GiveReward),
                              AdCallback(this, &MainmenuHandler::NoReawardedAdAvailable));
}

void MainmenuHandler::GiveReward() {
    // Adds to the stored balance and not to the shown text, so 100 becomes 1100 even when
    // ScoreText is not set.
    const std::int32_t score = prefs().get_int("Score") + kAdReward;
    prefs().set_int("Score", score);
    if (Text* text = ScoreText.get()) text->set_text(std::to_string(score));
}

void MainmenuHandler::NoReawardedAdAvailable() {
    if (UiManager* manager = UiManager::instance.get()) manager->ShowNoRewardedBar();
}

}  // namespace tg
