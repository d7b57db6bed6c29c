/*
 * Runs the two settings screens and works out the graphics level from what they store. Both attach
 * their button handlers when enabled and detach them when disabled. GameSettings writes each
 * choice to the preferences as it is pressed, and at start it replays the stored choices through
 * the same methods. GameSettingsHandler stores a control choice at once but a graphics choice only
 * on saving. The two screens keep graphics under different keys, which stored_graphics_level
 * reconciles.
 */
#include "settings/game_settings.h"

#include "level/audio_manager.h"
#include "level/game_sounds.h"
#include "level/ui_manager.h"
#include "menus/panel_bindings.h"
#include "platform/prefs.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace tg {

using panels::bind;
using panels::set_active;
using panels::unbind;

namespace {

void show(const Ref<Image>& image, bool shown) {
    if (Image* i = image.get()) i->object().set_active(shown);
}

void show_main_menu() {
    if (UiManager* manager = UiManager::instance.get()) set_active(manager->MainMenu, true);
}

// Without an audio manager nothing is muted, but the caller's stored preference still stands.
void mute(const char* source, bool muted) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->MuteAudioSource(source, muted);
}

}  // namespace

// Text that is none of the three names falls through to the index. With no usable text, a stored
// index of 1 gives Medium, while 5 or a missing key gives High.
GraphicsLevel stored_graphics_level(const Prefs& prefs) {
    const std::string text = prefs.get_string("Graphics");
    if (text == "Low") return GraphicsLevel::Low;
    if (text == "Medium") return GraphicsLevel::Medium;
    if (text == "High") return GraphicsLevel::High;
    if (prefs.has_key("GameGraphics")) {
        const std::int32_t index = prefs.get_int("GameGraphics");
        // The range check keeps the cast from producing a value that names no level.
        if (index >= 0 && index <= 2) return static_cast<GraphicsLevel>(index);
    }
    return GraphicsLevel::High;
}

// ---- GameSettings --------------------------------------------------------------------------

void GameSettings::on_enable() {
    // Each binding here needs its counterpart in on_disable, or the handler would stay attached
    // while the screen is hidden.
    bind(MusicButton, this, &GameSettings::ToggleMusic);
    bind(SoundButton, this, &GameSettings::ToggleSound);
    bind(SFXButton, this, &GameSettings::ToggleSfX);
    bind(VibrationButton, this, &GameSettings::ToggleVibration);
    bind(SteeringControlButton, this, &GameSettings::SteeringControl);
    bind(TiltControlButton, this, &GameSettings::TiltControl);
    bind(ButtonsControlButton, this, &GameSettings::ButtonsControl);
    bind(LowGraphicsButton, this, &GameSettings::LowGraphics);
    bind(MediumGraphicsButton, this, &GameSettings::MediumGraphics);
    bind(HighGraphicsButton, this, &GameSettings::HighGraphics);
    bind(SaveButton, this, &GameSettings::SaveSettings);
    bind(DefaultButton, this, &GameSettings::SetDefaultSettings);
}

void GameSettings::on_disable() {
    unbind(MusicButton, this, &GameSettings::ToggleMusic);
    unbind(SoundButton, this, &GameSettings::ToggleSound);
    unbind(SFXButton, this, &GameSettings::ToggleSfX);
    unbind(VibrationButton, this, &GameSettings::ToggleVibration);
    unbind(SteeringControlButton, this, &GameSettings::SteeringControl);
    unbind(TiltControlButton, this, &GameSettings::TiltControl);
    unbind(ButtonsControlButton, this, &GameSettings::ButtonsControl);
    unbind(LowGraphicsButton, this, &GameSettings::LowGraphics);
    unbind(MediumGraphicsButton, this, &GameSettings::MediumGraphics);
    unbind(HighGraphicsButton, this, &GameSettings::HighGraphics);
    unbind(SaveButton, this, &GameSettings::SaveSettings);
    unbind(DefaultButton, this, &GameSettings::SetDefaultSettings);
}

void GameSettings::start() {
    Initialization();
}

void GameSettings::Initialization() {
    // The flag is loaded with the state to apply, and the toggle then applies it. A stored 0 makes
    // it true, so the call shows the on picture, writes 0 back, unmutes and leaves the flag false,
    // ready for the next press to switch off.
    isMusicOn = prefs().get_int("MusicPlaying") == 0;
    ToggleMusic();
    isSoundOn = prefs().get_int("SoundsPlaying") == 0;
    ToggleSound();
    isSFXOn = prefs().get_int("SFXPlaying") == 0;
    ToggleSfX();
    isVibrationOn = prefs().get_int("VibrationOn") == 0;
    ToggleVibration();

    const std::string controls = prefs().get_string("Controls");
    // This spelling is the stored value that SteeringControl writes; both places must match or a
    // saved choice would no longer be recognised.
    if (controls == "Streering") {
        SteeringControl();
    } else if (controls == "Tilt") {
        TiltControl();
    } else if (controls == "Buttons") {
        ButtonsControl();
    }
    // Text other than these three names leaves the ticks and the stored value untouched.
    const std::string graphics = prefs().get_string("Graphics");
    if (graphics == "Low") {
        LowGraphics();
    } else if (graphics == "Medium") {
        MediumGraphics();
    } else if (graphics == "High") {
        HighGraphics();
    }
}

// Between calls the flag holds the state that the next press will apply, the opposite of the one
// showing. Starting from true, one call stores 0 and leaves false; the next stores 1, mutes the
// source if there is one, and leaves true. Code that wants the current state should read the
// stored key.
void GameSettings::apply_toggle(bool& flag, const Ref<Button>& button, const char* key,
                                const char* source) {
    const bool on = flag;
    if (Button* b = button.get()) b->set_sprite(on ? OnSprite : OffSprite);
    prefs().set_int(key, on ? 0 : 1);
    if (source) mute(source, !on);
    flag = !on;
}

void GameSettings::ToggleMusic() {
    apply_toggle(isMusicOn, MusicButton, "MusicPlaying", "BGM");
}

void GameSettings::ToggleSound() {
    // No source is named, so a press changes only the picture, the stored key and the flag.
    apply_toggle(isSoundOn, SoundButton, "SoundsPlaying", nullptr);
}

void GameSettings::ToggleSfX() {
    apply_toggle(isSFXOn, SFXButton, "SFXPlaying", "SFX");
}

void GameSettings::ToggleVibration() {
    apply_toggle(isVibrationOn, VibrationButton, "VibrationOn", nullptr);
}

// Ticks are matched by address, so callers must pass the member itself. A copy referring to the
// same image would match nothing and hide all three.
void GameSettings::show_only_control_tick(const Ref<Image>& tick) {
    for (const Ref<Image>* t :
         {&SteeringControlButtonTick, &TiltControlButtonTick, &ButtonsControlButtonTick})
        show(*t, t == &tick);
}

void GameSettings::show_only_graphics_tick(const Ref<Image>& tick) {
    for (const Ref<Image>* t :
         {&LowGraphicsButtonTick, &MediumGraphicsButtonTick, &HighGraphicsButtonTick})
        show(*t, t == &tick);
}

void GameSettings::SteeringControl() {
    show_only_control_tick(SteeringControlButtonTick);
    prefs().set_string("Controls", "Streering");
}

void GameSettings::TiltControl() {
    show_only_control_tick(TiltControlButtonTick);
    prefs().set_string("Controls", "Tilt");
}

void GameSettings::ButtonsControl() {
    show_only_control_tick(ButtonsControlButtonTick);
    prefs().set_string("Controls", "Buttons");
}

void GameSettings::LowGraphics() {
    prefs().set_string("Graphics", "Low");
    show_only_graphics_tick(LowGraphicsButtonTick);
}

void GameSettings::MediumGraphics() {
    prefs().set_string("Graphics", "Medium");
    show_only_graphics_tick(MediumGraphicsButtonTick);
}

void GameSettings::HighGraphics() {
    prefs().set_string("Graphics", "High");
    show_only_graphics_tick(HighGraphicsButtonTick);
}

// Writes no preferences, because every toggle and choice has already stored its own value.
void GameSettings::SaveSettings() {
    play_sound("Click");
    object().set_active(false);
    show_main_menu();
}

void GameSettings::SetDefaultSettings() {
    play_sound("Click");
    defaultSettings();
    SaveSettings();
}

// Setting a flag to true before its toggle forces the on state whatever was there before: 0 is
// stored and the flag ends false. Calling the toggle alone would just flip the current state.
void GameSettings::defaultSettings() {
    SteeringControl();
    isVibrationOn = true;
    ToggleVibration();
    isMusicOn = true;
    ToggleMusic();
    isSFXOn = true;
    ToggleSfX();
    isSoundOn = true;
    ToggleSound();
    HighGraphics();
}

// ---- GameSettingsHandler -------------------------------------------------------------------

void GameSettingsHandler::on_enable() {
    // Goes through the full press path, so enabling the screen also plays the click, writes the
    // index back and passes it to the vehicle settings.
    ControlButtonPressed(prefs().get_int("Controls"));
    auto bind_row = [this](const std::vector<Ref<Button>>& row,
                           void (GameSettingsHandler::*press)(int)) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            Button* button = row[i].get();
            // An empty entry is skipped without renumbering the rest: if entry 1 is missing, the
            // third button still reports 2, in step with its selector.
            if (!button) continue;
            const int index = static_cast<int>(i);
            // The handler is a lambda carrying its own index, so the token is kept as the means of
            // removing it in on_disable.
            bindings_.emplace_back(
                button, button->on_click.add([this, press, index] { (this->*press)(index); }));
        }
    };
    bind_row(GraphicButtons, &GameSettingsHandler::GraphicButtonPressed);
    bind_row(ControlButtons, &GameSettingsHandler::ControlButtonPressed);
    bind(SaveButton, this, &GameSettingsHandler::ContinueForward);
}

void GameSettingsHandler::on_disable() {
    // A button may have been destroyed since it was bound, so each one is resolved again before
    // its token is used.
    for (auto& [button, token] : bindings_)
        if (Button* b = button.get()) b->on_click.remove(token);
    bindings_.clear();
    unbind(SaveButton, this, &GameSettingsHandler::ContinueForward);
}

namespace {

// An index outside the row, such as -1, matches no entry and hides every selector.
void select_only(const std::vector<Ref<Image>>& selectors, int index) {
    for (std::size_t i = 0; i < selectors.size(); ++i)
        show(selectors[i], static_cast<int>(i) == index);
}

}  // namespace

void GameSettingsHandler::ControlButtonPressed(int index) {
    play_sound("Click");
    select_only(ControlButtonsSelectors, index);
    GameControlsIndex = index;
    prefs().set_int("Controls", index);
    Controls(index);
}

void GameSettingsHandler::Controls(int index) {
    VehicleSettings::of(world()).set_control_index(index);
}

// The choice is only remembered here; ContinueForward stores it, so leaving the screen another way
// keeps the earlier stored index.
void GameSettingsHandler::GraphicButtonPressed(int index) {
    play_sound("Click");
    select_only(GraphicButtonsSelectors, index);
    GameGraphicsIndex = index;
}

void GameSettingsHandler::ContinueForward() {
    play_sound("Click");
    // stored_graphics_level reads this index only when the "Graphics" text is not one of its three
    // names.
    prefs().set_int("GameGraphics", GameGraphicsIndex);
    show_main_menu();
    object().set_active(false);
}

}  // namespace tg
