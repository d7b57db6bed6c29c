/*
 * Runs the profile steps: name, company, age and gender first, then an avatar, then a country,
 * after which the loading panel takes over. Each step writes its values to preferences as soon as
 * they change, so the MoveForward methods only switch panels and set a preference for the finished
 * step to 1. The age is held twice, as text in "Age" and as a number in defaultAge, and the
 * methods here keep the two in step. ProfileChoiceHandler handles picking one entry from a row and
 * stores its index under key_.
 */
#include "menus/player_profile.h"

#include <charconv>
#include <limits>
#include <optional>

#include "ads/ads_controller.h"
#include "level/game_sounds.h"
#include "level/ui_manager.h"
#include "menus/panel_bindings.h"
#include "platform/fx.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tg {

namespace {

using panels::bind;
using panels::set_active;
using panels::unbind;

// Counterpart of bind() for the end-edit event, used with the same handlers as submit. If a field
// raises both events for one entry, the handler runs twice and simply stores the same text again.
void bind_end_edit(const Ref<InputField>& field, PlayerProfileController* owner,
                   void (PlayerProfileController::*handler)(const std::string&)) {
    if (InputField* f = field.get()) f->on_end_edit.add(owner, handler);
}

void unbind_end_edit(const Ref<InputField>& field, PlayerProfileController* owner,
                     void (PlayerProfileController::*handler)(const std::string&)) {
    if (InputField* f = field.get()) f->on_end_edit.remove(owner, handler);
}

// Accepts only text that is a number from first to last character. "12a" stops before the end, "
// 12" and "+12" fail at the first character, and a number too large for 32 bits gives an error;
// all of these return nullopt, as does empty text. "-5" is accepted, so callers have to check the
// range.
std::optional<std::int32_t> parse_int(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

void set_button_sprite(const Ref<Button>& button, const SpritePtr& sprite) {
    if (Button* b = button.get()) b->set_sprite(sprite);
}

void set_field_text(const Ref<InputField>& field, const std::string& text) {
    if (InputField* f = field.get()) f->set_text(text);
}

// A field that is not set reads as empty text, the same as one left blank.
std::string field_text(const Ref<InputField>& field) {
    InputField* f = field.get();
    return f ? f->text() : std::string();
}

}  // namespace

// ---- PlayerProfileController ---------------------------------------------------------------

void PlayerProfileController::on_enable() {
    // What is stored wins over what the field shows. Only when the key is absent does the field's
    // preset text become the stored value; company and age below follow the same rule.
    if (prefs().has_key("Name")) {
        set_field_text(PlayerNameInputField, prefs().get_string("Name"));
    } else {
        prefs().set_string("Name", field_text(PlayerNameInputField));
    }
    if (prefs().has_key("Company")) {
        set_field_text(PlayerCompanyInputField, prefs().get_string("Company"));
        // Only a company stored earlier switches the button on. The opening that first stores the
        // preset leaves the button as it was.
        if (Button* create = CreateButton.get()) create->object().set_active(true);
    } else {
        prefs().set_string("Company", field_text(PlayerCompanyInputField));
    }
    if (!prefs().has_key("Gender")) prefs().set_int("Gender", 0);
    HighlighterActivator(prefs().get_int("Gender"));
    if (prefs().has_key("Age")) {
        set_field_text(PlayerAgeInputField, prefs().get_string("Age"));
    } else {
        const std::string preset = field_text(PlayerAgeInputField);
        prefs().set_string("Age", preset);
        log().error("Default Age is " + preset);
    }
    // Has to come after the branch above, because it reads the preference. A preset that is not a
    // number is replaced here, in the preference and in the field.
    defaultAge = stored_age();

    bind(PlayerNameInputField, this, &PlayerProfileController::DriverName);
    bind(PlayerAgeInputField, this, &PlayerProfileController::DriverAge);
    bind(PlayerCompanyInputField, this, &PlayerProfileController::DriverCompany);
    // Leaving a field without Enter (tapping Create next) keeps what was typed, too.
    bind_end_edit(PlayerNameInputField, this, &PlayerProfileController::DriverName);
    bind_end_edit(PlayerAgeInputField, this, &PlayerProfileController::DriverAge);
    bind_end_edit(PlayerCompanyInputField, this, &PlayerProfileController::DriverCompany);
    bind(MaleButton, this, &PlayerProfileController::Male);
    bind(FemaleButton, this, &PlayerProfileController::Female);
    bind(CreateButton, this, &PlayerProfileController::MoveForward);
    bind(AgeUpButton, this, &PlayerProfileController::UpAge);
    bind(AgeDownButton, this, &PlayerProfileController::DownAge);
}

void PlayerProfileController::on_disable() {
    unbind(PlayerNameInputField, this, &PlayerProfileController::DriverName);
    unbind(PlayerAgeInputField, this, &PlayerProfileController::DriverAge);
    unbind(PlayerCompanyInputField, this, &PlayerProfileController::DriverCompany);
    unbind_end_edit(PlayerNameInputField, this, &PlayerProfileController::DriverName);
    unbind_end_edit(PlayerAgeInputField, this, &PlayerProfileController::DriverAge);
    unbind_end_edit(PlayerCompanyInputField, this, &PlayerProfileController::DriverCompany);
    unbind(MaleButton, this, &PlayerProfileController::Male);
    unbind(FemaleButton, this, &PlayerProfileController::Female);
    unbind(CreateButton, this, &PlayerProfileController::MoveForward);
    unbind(AgeUpButton, this, &PlayerProfileController::UpAge);
    unbind(AgeDownButton, this, &PlayerProfileController::DownAge);
}

// Turns the stored text into a number and repairs it on failure: preference and field both get the
// minimum, so the error is not repeated at the next reading. The range is not checked here;
// DriverAge raises a typed age that is too low.
std::int32_t PlayerProfileController::stored_age() {
    const std::string stored = prefs().get_string("Age");
    if (auto age = parse_int(stored)) return *age;
    log().error("The stored age \"" + stored + "\" is not a whole number; it is set to " +
                std::to_string(kMinimumAge));
    prefs().set_string("Age", std::to_string(kMinimumAge));
    set_field_text(PlayerAgeInputField, prefs().get_string("Age"));
    return kMinimumAge;
}

void PlayerProfileController::HighlighterActivator(int value) {
    // Zero stands for male and any other value for female, so exactly one side gets its colour
    // sprite and the other its faded one.
    const bool female = value != 0;
    set_button_sprite(MaleButton, female ? MaleFadeImage : MaleColorImage);
    set_button_sprite(FemaleButton, female ? FemaleColorImage : FemaleFadeImage);
}

void PlayerProfileController::DriverName(const std::string& Name) {
    prefs().set_string("Name", Name);
}

void PlayerProfileController::DriverCompany(const std::string& Company) {
    prefs().set_string("Company", Company);
}

void PlayerProfileController::DriverAge(const std::string& Age) {
    // The raw text is stored first because stored_age reads the preference and not the argument.
    // "abc" is replaced there by the minimum, a number that is too low is raised below, and any
    // other number stays as typed. The field is then filled from the preference, so it shows what
    // was kept.
    prefs().set_string("Age", Age);
    defaultAge = stored_age();
    if (defaultAge <= kMinimumAge - 1) {
        defaultAge = kMinimumAge;
        prefs().set_string("Age", std::to_string(kMinimumAge));
    }
    set_field_text(PlayerAgeInputField, prefs().get_string("Age"));
}

// Carries defaultAge to the preference and then to the field. Callers change the number first.
void PlayerProfileController::show_age() {
    prefs().set_string("Age", std::to_string(defaultAge));
    set_field_text(PlayerAgeInputField, prefs().get_string("Age"));
}

void PlayerProfileController::UpAge() {
    play_sound("Click");
    // No upper limit, short of the number running out.
    if (defaultAge < std::numeric_limits<std::int32_t>::max()) ++defaultAge;
    show_age();
}

void PlayerProfileController::DownAge() {
    play_sound("Click");
    // At the minimum the tap only makes its sound; number, preference and field stay as they are.
    if (defaultAge == kMinimumAge) return;
    --defaultAge;
    show_age();
}

void PlayerProfileController::Male() {
    prefs().set_int("Gender", 0);
    HighlighterActivator(0);
    play_sound("Click");
}

void PlayerProfileController::Female() {
    prefs().set_int("Gender", 1);
    HighlighterActivator(1);
    play_sound("Click");
}

// Nothing typed needs saving here, since the field handlers and the age and gender buttons have
// already stored it.
void PlayerProfileController::MoveForward() {
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->AvatarSelection, true);
    object().set_active(false);
    prefs().set_int("ProfilePanel", 1);
    play_sound("Click");
}

// ---- ProfileChoiceHandler ------------------------------------------------------------------

int ProfileChoiceHandler::stored_choice() {
    const std::int32_t stored = prefs().get_int(key_);
    const auto count = static_cast<std::int32_t>(MaleCharactersHighliters.size());
    // The number of highlight frames sets the valid range. With 4 frames, 0 to 3 pass, while 4 or
    // -1 is logged and stored as 0, so the error does not come back at the next opening. With no
    // frames every value fails and 0 is returned, which Select tolerates.
    if (stored >= 0 && stored < count) return stored;
    log().error(std::string("The stored \"") + key_ + "\" " + std::to_string(stored) +
                " names none of the " + std::to_string(count) + " choices; choice 0 is used");
    prefs().set_int(key_, 0);
    return 0;
}

void ProfileChoiceHandler::on_enable() {
    if (!prefs().has_key(key_)) prefs().set_int(key_, 0);
    // Shows the stored choice through the same path as a tap, so opening the panel also plays the
    // click and writes the index back.
    Select(stored_choice());
    for (std::size_t i = 0; i < MaleCharacterImages.size(); ++i) {
        Button* button = MaleCharacterImages[i].get();
        if (!button) continue;
        const int index = static_cast<int>(i);
        // A lambda cannot be found again by owner and method as bind() allows, so the token is
        // kept with its button for on_disable to remove exactly this handler.
        EventToken token = button->on_click.add([this, index] { select_from_button(index); });
        bindings_.emplace_back(button, token);
    }
    bind(CreateButton, this, &ProfileChoiceHandler::MoveForward);
}

void ProfileChoiceHandler::on_disable() {
    for (auto& [button, token] : bindings_)
        if (Button* b = button.get()) b->on_click.remove(token);
    // Emptied so that the next on_enable starts a fresh list and old tokens are not used a second
    // time.
    bindings_.clear();
    unbind(CreateButton, this, &ProfileChoiceHandler::MoveForward);
}

void ProfileChoiceHandler::select_from_button(int index) {
    Select(index);
}

void ProfileChoiceHandler::Select(int index) {
    play_sound("Click");
    // The old marks are cleared before the index is looked at, so a negative index leaves nothing
    // highlighted and the stored choice unchanged.
    UnselectCharacters();
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    // Frames and buttons are separate lists that may differ in length, so each is checked by
    // itself; a missing frame does not keep the button from shining.
    if (at < MaleCharactersHighliters.size()) {
        if (Image* frame = MaleCharactersHighliters[at].get()) frame->object().set_active(true);
    }
    if (at < MaleCharacterImages.size()) {
        if (Button* button = MaleCharacterImages[at].get()) {
            if (auto* shine = button->object().get_component<ShineEffect>())
                shine->set_enabled(true);
        }
    }
    prefs().set_int(key_, index);
}

void ProfileChoiceHandler::UnselectCharacters() {
    for (std::size_t i = 0; i < MaleCharactersHighliters.size(); ++i) {
        if (Image* frame = MaleCharactersHighliters[i].get()) frame->object().set_active(false);
        // Frames past the end of the button list are still switched off; only the shine step is
        // skipped for them.
        if (i >= MaleCharacterImages.size()) continue;
        if (Button* button = MaleCharacterImages[i].get()) {
            if (auto* shine = button->object().get_component<ShineEffect>())
                shine->set_enabled(false);
        }
    }
}

// The chosen avatar was already stored by Select, so this only opens the country step and sets
// "AvatarPanel" to 1.
void AvatarSelectionHandler::MoveForward() {
    play_sound("Click");
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->CountrySelection, true);
    object().set_active(false);
    prefs().set_int("AvatarPanel", 1);
}

void CountrySelectionHandler::MoveForward() {
    play_sound("Click");
    if (LoadingPanelController* loading = loading_panel_controller()) {
        // The state is set before the panel is switched on, so FromProfile is already in place
        // when it becomes active. Without a loading panel the remaining steps still run and
        // "CountryPanel" is set.
        loading->state = LoadingPanelController::State::FromProfile;
        loading->object().set_active(true);
    }
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowInterstitialAd_Loading_Admob(0);
    object().set_active(false);
    prefs().set_int("CountryPanel", 1);
}

}  // namespace tg
