/*
 * Drives two panels that pass the player's choice along through preferences: the mode panel stores
 * "Mode", and the level panel reads it to pick the record whose levels it shows. On enabling, the
 * level panel opens the level named by "Level" if that has no entry yet, shows the mode's own
 * object and paints every face from the open and completed entries. Taps then change
 * "SelectedLevel", the faces and the descriptions. Both panels move on by switching on a panel of
 * UiManager and switching themselves off.
 */
#include "menus/mode_level_selection.h"

#include "ads/ads_controller.h"
#include "core/prefs_keys.h"
#include "level/ui_manager.h"
#include "menus/menu_common.h"
#include "platform/fx.h"
#include "platform/tween_ui.h"
#include "platform/world.h"

namespace tg {

using namespace menu;

namespace {

void set_face(const Ref<Image>& face, const SpritePtr& sprite) {
    if (Image* image = face.get()) image->set_sprite(sprite);
}

// The effect is optional: a face without a ShineEffect is left as it is.
void set_shine(const Ref<Image>& face, bool on) {
    if (Image* image = face.get()) {
        if (auto* shine = image->get_component<ShineEffect>()) shine->set_enabled(on);
    }
}

// Looks up an entry and gives null for an index outside the list, since the lists for faces,
// buttons and descriptions may differ in length. The pointer holds only until the vector is
// changed.
template <typename T>
const T* at(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// An index without a line leaves the previous text standing; it is not cleared.
void write(const Ref<Text>& text, const std::vector<std::string>& lines, int index) {
    if (Text* t = text.get()) {
        if (const std::string* line = at(lines, index)) t->set_text(*line);
    }
}

void show_score(Prefs& prefs, const Ref<Text>& score) {
    if (Text* t = score.get()) t->set_text(std::to_string(prefs.get_int("Score")));
}

}  // namespace

// ---- ModeSelectionHandler -----------------------------------------------------------------

void ModeSelectionHandler::on_enable() {
    show_score(prefs(), ScoreText);
    // stored_index has already turned a value that names no face into 0, so the check receives an
    // index that fits unless there are no faces at all.
    ModeAvailabilityCheck(stored_index(prefs(), log(), "Mode", SelectorImage.size(), "modes"));
    for (std::size_t i = 0; i < ModeButtons.size(); ++i) {
        if (Button* button = ModeButtons[i].get()) {
            const int index = static_cast<int>(i);
            button->on_click.add([this, index] { OnModeButtonClick(index); });
        }
    }
    bind(NextButton, this, &ModeSelectionHandler::MoveForward);
    bind(CPADButton, this, &ModeSelectionHandler::CPAD);
    bind(Back, this, &ModeSelectionHandler::MoveBack);
}

void ModeSelectionHandler::on_disable() {
    for (const Ref<Button>& button : ModeButtons) {
        // The click lambdas were added without keeping a handle to them, so the whole list is
        // cleared. A handler added to these buttons from elsewhere goes with them.
        if (button) button->on_click.remove_all();
    }
    unbind(NextButton, this, &ModeSelectionHandler::MoveForward);
    unbind(CPADButton, this, &ModeSelectionHandler::CPAD);
    unbind(Back, this, &ModeSelectionHandler::MoveBack);
}

// Resets every face before marking one, so the mode chosen earlier loses its sprite and shine. The
// index is stored as given; readers check it through stored_index.
void ModeSelectionHandler::ModeAvailabilityCheck(int index) {
    for (const Ref<Image>& face : SelectorImage) {
        set_face(face, AvailableSprite);
        set_shine(face, false);
    }
    if (const Ref<Image>* face = at(SelectorImage, index)) {
        set_face(*face, selectedSprite);
        set_shine(*face, true);
    }
    prefs().set_int("Mode", index);
}

void ModeSelectionHandler::OnModeButtonClick(int index) {
    play_sound("Click");
    // The first tap on a mode selects it and a tap on the stored mode moves on. With "Mode" at 0,
    // tapping button 2 stores 2, and tapping it again opens the weather panel.
    if (index == prefs().get_int("Mode")) {
        MoveForward();
    } else {
        ModeAvailabilityCheck(index);
    }
}

void ModeSelectionHandler::MoveForward() {
    play_sound("Click");
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->WeatherSelection, true);
    object().set_active(false);
}

void ModeSelectionHandler::MoveBack() {
    play_sound("Click");
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->TruckSelection, true);
    object().set_active(false);
}

void ModeSelectionHandler::CPAD() {
    if (!OtherGameLink.empty()) device().open_url(OtherGameLink);
}

// ---- LevelSelectionController -------------------------------------------------------------

void LevelSelectionController::awake() {
    instance = this;
}

// Checks against this panel's own record count, because the mode panel checks the same preference
// against its number of faces. With no records the result is still 0, which then names no entry.
int LevelSelectionController::current_mode_index() {
    return stored_index(prefs(), log(), "Mode", modeWiseLevelsObject.size(), "modes");
}

// Null when there are no records, so callers have to test the result. The preference is read again
// on each call, so a mode chosen in the other panel takes effect without any notice.
ModeWiseLevels* LevelSelectionController::current_mode() {
    if (modeWiseLevelsObject.empty()) return nullptr;
    return &modeWiseLevelsObject[static_cast<std::size_t>(current_mode_index())];
}

void LevelSelectionController::on_enable() {
    const int m = current_mode_index();
    ModeWiseLevels* mode = current_mode();
    if (mode) {
        const int s =
            stored_index(prefs(), log(), "SelectedLevel", mode->LevelButtons.size(), "levels");
        write(DescriptionText, mode->SelectorDescription, s);
    }
    // Gives the level an open entry of 1 only when it has none; an existing entry, even 0, is left
    // alone. This has to precede LevelUnlockingCheck, which would otherwise paint the level as
    // locked.
    const std::string open_key = keys::mode_level(m, prefs().get_int("Level"));
    if (!prefs().has_key(open_key)) prefs().set_int(open_key, 1);
    // All modes' objects go off before the chosen one comes on; the other order would hide it
    // again.
    for (const ModeWiseLevels& each : modeWiseLevelsObject) set_active(each.RelatedLevel, false);
    if (mode) set_active(mode->RelatedLevel, true);
    LevelUnlockingCheck();
    bind(NextButton, this, &LevelSelectionController::MoveForward);
    bind(Back, this, &LevelSelectionController::MoveBack);
}

void LevelSelectionController::on_disable() {
    unbind(NextButton, this, &LevelSelectionController::MoveForward);
    unbind(Back, this, &LevelSelectionController::MoveBack);
}

// Paints each face from two preferences: locked, open and completed, or open and not completed.
// Each level of the last kind overwrites "SelectedLevel", so the highest one wins: with 0 and 1
// completed and 2 open, 2 is stored. When every open level is completed, the stored choice stays.
void LevelSelectionController::LevelUnlockingCheck() {
    ModeWiseLevels* mode = current_mode();
    if (!mode) return;
    const int m = current_mode_index();
    for (std::size_t n = 0; n < mode->LevelButtons.size(); ++n) {
        const int i = static_cast<int>(n);
        const Ref<Image>* face = at(mode->SelectorImage, i);
        // A button without a face is passed over whole, so it cannot become the stored level here
        // either.
        if (!face) continue;
        set_shine(*face, false);
        if (prefs().get_int(keys::mode_level(m, i)) != 0) {
            if (prefs().get_int(keys::mode_completed_level(m, i)) != 0) {
                set_face(*face, CompletedSprite);
            } else {
                set_face(*face, selectedSprite);
                set_shine(*face, true);
                prefs().set_int("SelectedLevel", i);
            }
        } else {
            set_face(*face, LockSprite);
            log().error("=== > " + std::to_string(i));
        }
    }
}

void LevelSelectionController::show_descriptions(const ModeWiseLevels& mode, int level, bool both) {
    write(DescriptionText, mode.SelectorDescription, level);
    if (both) write(DescriptionTextlvl, mode.SelectorDescriptionlevel, level);
}

void LevelSelectionController::SelectedLevel(int lvlNumber) {
    play_sound("Click");
    ModeWiseLevels* mode = current_mode();
    if (!mode || lvlNumber < 0 || static_cast<std::size_t>(lvlNumber) >= mode->LevelButtons.size())
        return;
    const int m = current_mode_index();
    // A locked level shows its descriptions and the lock object, but "SelectedLevel" keeps its
    // earlier value.
    if (prefs().get_int(keys::mode_level(m, lvlNumber)) == 0) {
        set_active(lockImgbtn, true);
        show_descriptions(*mode, lvlNumber, true);
        return;
    }
    prefs().set_int("SelectedLevel", lvlNumber);
    for (std::size_t n = 0; n < mode->SelectorImage.size(); ++n) {
        const int i = static_cast<int>(n);
        // Locked levels are skipped so that they keep their lock sprite.
        if (prefs().get_int(keys::mode_level(m, i)) == 0) continue;
        const int completed = prefs().get_int(keys::mode_completed_level(m, i));
        if (completed != 1) {
            set_face(mode->SelectorImage[n], UnlockedSprite);
        } else {
            set_face(mode->SelectorImage[n], CompletedSprite);
        }
    }
    // Has to follow the loop, which has just given this face the unlocked or the completed sprite.
    if (const Ref<Image>* face = at(mode->SelectorImage, lvlNumber))
        set_face(*face, selectedSprite);
    show_descriptions(*mode, lvlNumber, true);
    set_active(lockImgbtn, false);
}

// Writes only the first description and stores nothing. The number needs no check here, as write()
// ignores one outside the list.
void LevelSelectionController::SelectedLockLevel(int lvlNumber) {
    log().debug("lockimgclick" + std::to_string(lvlNumber));
    if (ModeWiseLevels* mode = current_mode())
        write(DescriptionText, mode->SelectorDescription, lvlNumber);
    set_active(lockImgbtn, true);
}

void LevelSelectionController::MoveForward() {
    play_sound("Click");
    log().error("HERE OR NOT");
    if (UiManager* manager = UiManager::instance.get()) {
        // The state is set before the panel is switched on, so GamePlay is already in place when
        // the panel becomes active.
        if (LoadingPanelController* loading = loading_panel_controller())
            loading->state = LoadingPanelController::State::GamePlay;
        set_active(manager->LoadingPanel, true);
    }
    object().set_active(false);
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowInterstitialAd_Loading_Admob(0);
}

void LevelSelectionController::MoveBack() {
    play_sound("Click");
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->WeatherSelection, true);
    object().set_active(false);
}

// Pairs buttons and marks by position and moves each button to its mark's anchored position. With
// 5 buttons and 3 marks, buttons 3 and 4 stay where they are.
void LevelSelectionController::slide_to(bool after_swipe) {
    ModeWiseLevels* mode = current_mode();
    if (!mode) return;
    const auto& marks =
        after_swipe ? mode->LevelPositionsAfterSwipe : mode->LevelPositionsbeforeSwipe;
    for (std::size_t i = 0; i < mode->LevelButtons.size(); ++i) {
        if (after_swipe) log().error("H");
        Button* button = mode->LevelButtons[i].get();
        const RectTransform* mark = i < marks.size() ? marks[i].get() : nullptr;
        if (!button || !mark) continue;
        if (auto* rect = button->get_component<RectTransform>())
            tween::anchor_pos(*rect, mark->anchored_position(), kSwipeTime);
    }
}

void LevelSelectionController::MoveLevelsAfterSwipe() {
    slide_to(true);
}

void LevelSelectionController::MoveLevelsBeforeSwipe() {
    slide_to(false);
}

}  // namespace tg
