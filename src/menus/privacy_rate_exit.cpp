/*
 * Wires three menu panels to their buttons for as long as each is enabled, then moves the player
 * on by hiding one panel and showing another. Accepting the policy stores a flag and reads the
 * profile flags to pick the next panel; the Close, Later and No buttons go to the main menu.
 * Missing buttons and a missing UiManager are tolerated.
 */
#include "menus/privacy_rate_exit.h"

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

void show_main_menu() {
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->MainMenu, true);
}

void show_button(const Ref<Button>& button, bool shown) {
    if (Button* b = button.get()) b->object().set_active(shown);
}

}  // namespace

// ---- PrivacyPolicyHandler ------------------------------------------------------------------

void PrivacyPolicyHandler::on_enable() {
    bind(PrivacyButton, this, &PrivacyPolicyHandler::PrivacyButtonPressed);
    bind(AcceptButton, this, &PrivacyPolicyHandler::AcceptButtonPressed);
    bind(CloseButton, this, &PrivacyPolicyHandler::CloseButtonPressed);
    // Read again on each enable, so one panel serves both visits: before acceptance only Accept is
    // shown, afterwards only Close.
    const bool accepted = prefs().get_int("PrivacyPolicy") == 1;
    show_button(CloseButton, accepted);
    show_button(AcceptButton, !accepted);
}

void PrivacyPolicyHandler::on_disable() {
    unbind(PrivacyButton, this, &PrivacyPolicyHandler::PrivacyButtonPressed);
    unbind(AcceptButton, this, &PrivacyPolicyHandler::AcceptButtonPressed);
    unbind(CloseButton, this, &PrivacyPolicyHandler::CloseButtonPressed);
}

void PrivacyPolicyHandler::PrivacyButtonPressed() {
    play_sound("Click");
    device().open_url(privacy_policy_link);
}

void PrivacyPolicyHandler::AcceptButtonPressed() {
    play_sound("Click");
    log().error("Sounds chaluu kr bay");
    play_sound("BGM");
    prefs().set_int("PrivacyPolicy", 1);
    UiManager* manager = UiManager::instance.get();
    if (manager) {
        Ref<Object> next;
        // Finds the first setup panel not yet completed. With ProfilePanel 1 and AvatarPanel 0 the
        // avatar panel opens; only when all three flags are nonzero does the main menu appear.
        if (prefs().get_int("ProfilePanel") == 0) {
            next = manager->PlayerProfile;
        } else if (prefs().get_int("AvatarPanel") == 0) {
            next = manager->AvatarSelection;
        } else if (prefs().get_int("CountryPanel") != 0) {
            next = manager->MainMenu;
        } else {
            next = manager->CountrySelection;
        }
        set_active(next, true);
    }
    object().set_active(false);
}

void PrivacyPolicyHandler::CloseButtonPressed() {
    play_sound("Click");
    show_main_menu();
    object().set_active(false);
}

// ---- RateUsHandler -------------------------------------------------------------------------

void RateUsHandler::on_enable() {
    bind(rateUsButton, this, &RateUsHandler::RateUs);
    bind(LaterButton, this, &RateUsHandler::Later);
}

void RateUsHandler::on_disable() {
    unbind(rateUsButton, this, &RateUsHandler::RateUs);
    unbind(LaterButton, this, &RateUsHandler::Later);
}

void RateUsHandler::RateUs() {
    play_sound("Click");
    device().open_url(rate_link);
}

void RateUsHandler::Later() {
    play_sound("Click");
    object().set_active(false);
    show_main_menu();
}

// ---- GameExit ------------------------------------------------------------------------------

void GameExit::on_enable() {
    // A lambda cannot be compared later, so the token returned by add is kept as the only handle
    // on_disable has for removing it.
    if (Button* yes = YesButton.get()) yes_ = yes->on_click.add([this] { Quit(true); });
    if (Button* no = NoButton.get()) no_ = no->on_click.add([this] { Quit(false); });
}

void GameExit::on_disable() {
    if (Button* yes = YesButton.get()) yes->on_click.remove(yes_);
    if (Button* no = NoButton.get()) no->on_click.remove(no_);
}

void GameExit::Quit(bool wantToQuit) {
    play_sound("Click");
    if (wantToQuit) {
        device().quit();
        // Returning here leaves the panel up and keeps the main menu hidden once quitting has been
        // requested.
        return;
    }
    show_main_menu();
    object().set_active(false);
}

}  // namespace tg
