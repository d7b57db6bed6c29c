#pragma once
// The two settings screens of the main menu's settings panel.
//
// GameSettings: four on/off toggles (music, voices, effects, vibration), a control scheme and
// a graphics level, all stored; music and effects are muted or unmuted at once, voices follow
// at the next scene start. GameSettingsHandler: rows of graphics and control buttons chosen by
// index; the control choice reaches the vehicle package at once.
#include <cstdint>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class GameSettings : public Component {
  public:
    Ref<Button> MusicButton;
    Ref<Button> SoundButton;
    Ref<Button> SFXButton;
    Ref<Button> VibrationButton;
    Ref<Button> SteeringControlButton;
    Ref<Button> TiltControlButton;
    Ref<Button> ButtonsControlButton;
    Ref<Image> SteeringControlButtonTick;
    Ref<Image> TiltControlButtonTick;
    Ref<Image> ButtonsControlButtonTick;
    Ref<Button> LowGraphicsButton;
    Ref<Button> MediumGraphicsButton;
    Ref<Button> HighGraphicsButton;
    Ref<Image> LowGraphicsButtonTick;
    Ref<Image> MediumGraphicsButtonTick;
    Ref<Image> HighGraphicsButtonTick;
    Ref<Button> SaveButton;
    Ref<Button> DefaultButton;
    SpritePtr OnSprite;
    SpritePtr OffSprite;
    bool isMusicOn = false;
    bool isSoundOn = false;
    bool isSFXOn = false;
    bool isVibrationOn = false;

    void Initialization();
    void ToggleMusic();
    void ToggleSound();
    void ToggleSfX();
    void ToggleVibration();
    void SteeringControl();
    void TiltControl();
    void ButtonsControl();
    void LowGraphics();
    void MediumGraphics();
    void HighGraphics();
    void SaveSettings();
    void SetDefaultSettings();
    void defaultSettings();

  protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;

  private:
    // Shows the toggle's picture for `on`, stores its key (0 on, 1 off) and, for a sound with a
    // source of its own, mutes or unmutes it.
    void apply_toggle(bool& flag, const Ref<Button>& button, const char* key, const char* source);
    void show_only_control_tick(const Ref<Image>& tick);
    void show_only_graphics_tick(const Ref<Image>& tick);
};

class GameSettingsHandler : public Component {
  public:
    Ref<Button> SaveButton;
    std::vector<Ref<Button>> GraphicButtons;
    std::vector<Ref<Image>> GraphicButtonsSelectors;
    std::vector<Ref<Button>> ControlButtons;
    std::vector<Ref<Image>> ControlButtonsSelectors;
    std::int32_t GameGraphicsIndex = 0;
    std::int32_t GameControlsIndex = 0;

    void GraphicButtonPressed(int index);
    void ControlButtonPressed(int index);
    void Controls(int index);
    void ContinueForward();

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    std::vector<std::pair<Ref<Button>, EventToken>> bindings_;
};

// The graphics level the player chose: 0 low, 1 medium, 2 high (the default). The text the
// first screen stores wins; else the index the second one stores.
enum class GraphicsLevel { Low = 0, Medium = 1, High = 2 };
class Prefs;
GraphicsLevel stored_graphics_level(const Prefs& prefs);

}  // namespace tg
