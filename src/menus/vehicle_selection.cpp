/*
 * Keeps one browsing position, TruckIndex, and redraws the panel around it: browse moves the
 * index, then the lights, thumbnails, buttons, figures and camera follow. Ownership, the selected
 * truck and the coin balance live in prefs, while the trial truck is a static that is gone when
 * the process ends. TruckUnLocking has to run before SpecificationManager, which prints a price or
 * PURCHASED according to the IsLocked flag set there.
 */
#include "menus/vehicle_selection.h"

#include "ads/ads_controller.h"
#include "core/prefs_keys.h"
#include "level/audio_manager.h"
#include "level/ui_manager.h"
#include "menus/garage_lights.h"
#include "menus/menu_common.h"
#include "platform/tween_ui.h"
#include "platform/world.h"
#include "world/cameras.h"

namespace tg {

using namespace menu;

void VehicleSelectionController::on_enable() {
    set_active(GarageStuff, true);
    show_score();
    bind(BuyButton, this, &VehicleSelectionController::on_buy);
    bind(TryITWithAdButton, this, &VehicleSelectionController::on_try);
    bind(SelectButton, this, &VehicleSelectionController::on_select);
    bind(BackButton, this, &VehicleSelectionController::on_back);
    bind(NextTruckButton, this, &VehicleSelectionController::NextTruck);
    bind(PreviousTruckButton, this, &VehicleSelectionController::PreviousTruck);
    // Makes the first truck owned before its lock state is read below. The key check keeps a value
    // that is already stored.
    if (!prefs().has_key("Truck0")) prefs().set_int("Truck0", 1);
    const int selected = stored_truck();
    TruckUnLocking(selected);
    SpecificationManager(selected);
}

void VehicleSelectionController::on_disable() {
    unbind(BuyButton, this, &VehicleSelectionController::on_buy);
    unbind(TryITWithAdButton, this, &VehicleSelectionController::on_try);
    unbind(SelectButton, this, &VehicleSelectionController::on_select);
    unbind(BackButton, this, &VehicleSelectionController::on_back);
    unbind(NextTruckButton, this, &VehicleSelectionController::NextTruck);
    unbind(PreviousTruckButton, this, &VehicleSelectionController::PreviousTruck);
}

void VehicleSelectionController::start() {
    TruckIndex = stored_truck();
    repositionImages();
}

int VehicleSelectionController::stored_truck() {
    return stored_index(prefs(), log(), "SelectedTruck", Trucks.size(), "trucks");
}

// The pointer leads into Trucks, so it must not be kept across a change to that vector. Callers
// treat nullptr as nothing to do.
const TruckDetail* VehicleSelectionController::detail(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Trucks.size()) return nullptr;
    return &Trucks[static_cast<std::size_t>(index)];
}

void VehicleSelectionController::NextTruck() {
    browse(Step::Next, 0);
}

void VehicleSelectionController::PreviousTruck() {
    browse(Step::Previous, 0);
}

void VehicleSelectionController::SelectTruck(int index) {
    browse(Step::Jump, index);
}

// Next and Previous wrap around: with 5 trucks, Next from 4 gives 0 and Previous from 0 gives 4.
// Jump refuses an index outside the list and leaves the current truck as it was. An empty list
// ends the call after the click sound, before any index is used.
void VehicleSelectionController::browse(Step step, int index) {
    play_sound("Click");
    const int count = static_cast<int>(Trucks.size());
    if (count == 0) return;
    switch (step) {
        case Step::Next:
            TruckIndex = TruckIndex + 1 >= count ? 0 : TruckIndex + 1;
            break;
        case Step::Previous:
            TruckIndex = TruckIndex - 1 < 0 ? count - 1 : TruckIndex - 1;
            break;
        case Step::Jump:
            if (index < 0 || index >= count) {
                log().error("VehicleSelectionController: there is no truck " +
                            std::to_string(index));
                return;
            }
            TruckIndex = index;
            break;
    }
    if (GarageLightController* lights = GarageLightController::instance.get())
        lights->TruckIndex = TruckIndex;
    repositionImages();
    // Only a first setting based on ownership; TruckUnLocking also knows about the trial and
    // brings Select back for a tried truck.
    if (prefs().get_int(keys::truck(TruckIndex)) != 1) ButtonsSorting(true);
    TruckUnLocking(TruckIndex);
    SpecificationManager(TruckIndex);
    if (OnDragCameraRotater* camera = OnDragCameraRotaterObject.get())
        camera->MoveToTarget(TruckIndex);
}

// Lowers and dims each thumbnail, then raises the current one. The order matters because the loop
// also sends the current thumbnail down, so its own tweens have to be issued last. TruckButtons
// may be shorter than Trucks; a truck without a thumbnail simply raises none.
void VehicleSelectionController::repositionImages() {
    for (const Ref<RectTransform>& thumb : TruckButtons) {
        if (!thumb) continue;
        tween::anchor_pos_y(*thumb, kThumbRestY, 0.25f);
        if (Image* image = thumb->get_component<Image>()) tween::fade(*image, 0.65f, 0.1f);
    }
    if (TruckIndex < 0 || static_cast<std::size_t>(TruckIndex) >= TruckButtons.size()) return;
    RectTransform* current = TruckButtons[static_cast<std::size_t>(TruckIndex)].get();
    if (!current) return;
    tween::anchor_pos_y(*current, kThumbRaisedY, 0.25f);
    if (Image* image = current->get_component<Image>()) tween::fade(*image, 1.0f, 0.25f);
}

// Ownership is the stored value 1. The trial counts only where the stored value is 0, and since a
// single index is kept, a new trial replaces the previous one.
bool VehicleSelectionController::is_owned_or_tried(int index) const {
    const int owned = prefs().get_int(keys::truck(index));
    return owned == 1 || (owned == 0 && SingleTimePlayableTruck == index);
}

// Recomputes IsLocked from prefs and the trial index, so it has to be called again after either
// changes. The unlocked branch also refreshes the figures, which turns the price into PURCHASED
// right after a purchase or a trial.
void VehicleSelectionController::TruckUnLocking(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Trucks.size()) return;
    TruckDetail& truck = Trucks[static_cast<std::size_t>(index)];
    if (is_owned_or_tried(index)) {
        truck.IsLocked = false;
        ButtonsSorting(false);
        SpecificationManager(index);
    } else {
        truck.IsLocked = true;
        ButtonsSorting(true);
    }
}

void VehicleSelectionController::ButtonsSorting(bool isLocked) {
    set_active(BuyButton, isLocked);
    set_active(TryITWithAdButton, isLocked);
    set_active(SelectButton, !isLocked);
}

void VehicleSelectionController::SpecificationManager(int index) {
    const TruckDetail* truck = detail(index);
    if (!truck) return;
    for (const Ref<Text>& price : TruckPrice) {
        if (!price) continue;
        // A count still running from an earlier truck would overwrite this one's text.
        Tweens::of(world()).kill_all(price.get());
        if (truck->IsLocked) {
            tween::counter(*price, 0, truck->Price, kCounterTime);
        } else {
            price->set_text("PURCHASED");
        }
    }
    // Pairs each bar with its stat so one loop animates all four. The pointers refer to member
    // Refs, which outlive this local array, and the stat is passed unscaled as the fill amount.
    const std::pair<const Ref<Image>*, float> bars[] = {{&SpeedImage, truck->Speed},
                                                        {&BrakeImage, truck->Brake},
                                                        {&PowerImage, truck->Power},
                                                        {&HandlingImage, truck->Handling}};
    for (const auto& [bar, amount] : bars) {
        if (Image* image = bar->get()) {
            tween::fill_amount(*image, amount, kBarTime).set_ease(Ease::Linear);
        }
    }
    if (Text* name = TruckNameText.get();
        name && static_cast<std::size_t>(index) < TruckNames.size()) {
        name->set_text(TruckNames[static_cast<std::size_t>(index)]);
    }
}

// The text must match what the on_ handlers pass; an unknown one plays the click and does nothing
// else.
void VehicleSelectionController::ProgressionButtons(std::string_view str) {
    play_sound("Click");
    if (str == "Buy") {
        const TruckDetail* truck = detail(TruckIndex);
        if (!truck) return;
        // A balance equal to the price is enough: 3000 coins buy a truck costing 3000 and leave 0.
        if (prefs().get_int("Score") < truck->Price) {
            Popup(false);
        } else {
            TruckStatus(TruckIndex);
            Popup(true);
        }
    } else if (str == "Select") {
        prefs().set_int("SelectedTruck", TruckIndex);
        if (UiManager* manager = UiManager::instance.get())
            set_active(manager->ModeSelection, true);
        object().set_active(false);
        set_active(GarageStuff, false);
        if (AdsController* ads = AdsController::Instance.get())
            ads->ShowInterstitialAd_Loading_Admob(0);
    } else if (str == "Back") {
        // Drops the browsing position in favour of the stored choice. on_enable draws the stored
        // truck without setting TruckIndex, so otherwise the next visit would show one truck while
        // Buy and Select acted on another.
        TruckIndex = stored_truck();
        if (OnDragCameraRotater* camera = OnDragCameraRotaterObject.get())
            camera->MoveToTarget(TruckIndex);
        if (UiManager* manager = UiManager::instance.get()) set_active(manager->MainMenu, true);
        object().set_active(false);
    } else if (str == "TryITWithAdButton") {
        if (AdsController* ads = AdsController::Instance.get()) {
            // Nothing is unlocked here; the truck opens only when RewardTry is called back.
            ads->ShowRewardedAd_Admob(
                0, AdCallback(this, &VehicleSelectionController::RewardTry),
                AdCallback(this, &VehicleSelectionController::NoReawardedAdAvailable));
        }
    }
}

// Does not check the balance itself, so the caller must have compared it with the price. The
// ownership flag is written before TruckUnLocking, which reads it to swap Buy for Select.
void VehicleSelectionController::TruckStatus(int index) {
    const TruckDetail* truck = detail(index);
    if (!truck) return;
    prefs().set_int(keys::truck(index), 1);
    prefs().set_int("Score", prefs().get_int("Score") - truck->Price);
    show_score();
    TruckUnLocking(index);
}

void VehicleSelectionController::Popup(bool hadEnoughMoney) {
    set_active(CongratulationsScreen, hadEnoughMoney);
    set_active(NotEnoughCoinsScreen, !hadEnoughMoney);
    if (!hadEnoughMoney) play_sound("ErrorBeep");
    // Stops the earlier countdown so that it cannot close the new popup. If a second popup opened
    // 2 seconds after the first, the old 2.5-second wait would hide it after half a second.
    if (popupRoutine_) stop_routine(popupRoutine_);
    popupRoutine_ = start_routine(close_popups(), "ClosePopups");
}

Routine VehicleSelectionController::close_popups() {
    co_await seconds(kPopupTime);
    set_active(CongratulationsScreen, false);
    set_active(NotEnoughCoinsScreen, false);
    // Clears the handle so the next Popup does not try to stop a routine that has already
    // finished.
    popupRoutine_ = {};
}

// Unlocks for this run only: the index goes into the static and nothing is written to prefs, so
// the truck's stored value stays 0.
void VehicleSelectionController::RewardTry() {
    SingleTimePlayableTruck = TruckIndex;
    TruckUnLocking(TruckIndex);
}

void VehicleSelectionController::WatchRewardedAd() {
    play_sound("Click");
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowRewardedAd_Admob(
            0, AdCallback(this, &VehicleSelectionController::GiveReward),
            AdCallback(this, &VehicleSelectionController::NoReawardedAdAvailable));
    }
}

// Adds to the stored balance first, because show_score reads the number back from prefs. A balance
// of 500 becomes 1500.
void VehicleSelectionController::GiveReward() {
    prefs().set_int("Score", prefs().get_int("Score") + kAdCoins);
    show_score();
}

void VehicleSelectionController::CPAd() {
    if (!OtherGameLink.empty()) device().open_url(OtherGameLink);
}

void VehicleSelectionController::NoReawardedAdAvailable() {
    if (UiManager* manager = UiManager::instance.get()) manager->ShowNoRewardedBar();
}

void VehicleSelectionController::show_score() {
    if (Text* score = ScoreText.get()) score->set_text(std::to_string(prefs().get_int("Score")));
}

}  // namespace tg
