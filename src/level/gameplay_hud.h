#pragma once
// The driving screen: the HUD with the level's instruction, the engine, gear, light,
// indicator, mirror, wiper, horn, bulb, camera, control-scheme and pause buttons, and the
// switch between the driving camera and the truck's dashboard cameras.
//
// The HUD keeps the look of each control and plays the button sounds; the same presses also
// drive the active player truck (engine, gears, lights, indicators).
#include <array>
#include <memory>

#include "core/asset_records.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "world/cab.h"
#include "world/cameras.h"

namespace tg {

class CustomGamePlayCanvas : public Component {
  public:
    static inline Ref<CustomGamePlayCanvas> instance;
    // True only while the wipers run fast and while their arms return to rest. Written by the
    // wiper arms' controller; kept across scene loads.
    static inline bool IsWipersOn = false;

    static constexpr double kInstructionTime = 3.5;
    static constexpr double kInstructionClipDelay = 0.5;

    Ref<Object> InstructionPanelObject;
    Ref<Text> InstructionPanelStatement;
    Ref<Button> InstructionPanelButton;
    Ref<Object> startenginebtn;
    Ref<Object> light1;
    Ref<Object> light2;

    Ref<Button> EngineButton;
    Ref<Button> enginebtnStart;
    SpritePtr EngineOffSprite;
    SpritePtr EngineOnSprite;

    Ref<Button> ForwardGearButton;
    Ref<Button> NutralGearButton;
    Ref<Button> ReverseGearButton;
    Ref<Image> ForwardButtonColorSprite;
    Ref<Image> NutralButtonColorSprite;
    Ref<Image> ReverseButtonColorSprite;

    Ref<Button> HornButton;

    Ref<Button> HeadLightButton;
    SpritePtr HeadLightOff;
    SpritePtr HeadLightOn;
    SpritePtr HeadLightHigh;

    Ref<Button> SideMirrorButton;
    SpritePtr MirrorOn;
    SpritePtr MirrorOff;
    Ref<Object> RightBackCameraObject;

    Ref<Button> HazzardButton;
    Ref<Button> LeftIndicatorButton;
    Ref<Button> RightIndicatorButton;
    SpritePtr IndicatorOn;
    SpritePtr IndicatorOff;

    Ref<Button> BulbButton;
    SpritePtr BulbButtonColorSprite;
    SpritePtr BulbButtonFadeSprite;

    Ref<Button> Wiper;
    SpritePtr WiperOff;
    SpritePtr WiperOn;
    SpritePtr WiperFast;

    Ref<Button> ChangeCameraButton;
    Ref<Button> PauseButton;
    Ref<Button> ChangeControlButton;

    Ref<Object> WrongDirectionPanelObject;
    Ref<Image> LeftTurnDirectionImage;
    Ref<Image> RightTurnDirectionImage;
    Ref<RectTransform> RightJunction;
    Ref<RectTransform> LeftJunction;
    Ref<RectTransform> LowerJunction;

    std::shared_ptr<GamePlayDataHolder> GamePlayDataHolderObject;

    bool instructionPanel = false;
    bool MirrorState = false;
    bool HazzardState = false;
    bool RightIndicatorState = false;
    bool LeftIndicatorState = false;
    std::int32_t HeadLightState = 0;  // 0 off, 1 on, 2 high beam
    bool bulbActivated = false;
    bool engineStart = false;

    // Button handlers.
    void StartEngine();
    void ForwardGear();
    void NutralGear();
    void ReverseGear();
    void PlayHorn();
    void HeadLightImageReplacer();
    void HazzardImageReplacer();
    void LeftIndicatorImageReplacer();
    void RightIndicatorImageReplacer();
    void MirrorImageReplacer();
    void BulbController();
    void WiperToggle();
    void ChangeCamera();
    void CloseInstructionPanel();
    void ChangeControls();
    void PausePanel();

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    struct Binding {
        Ref<Button> CustomGamePlayCanvas::*button;
        void (CustomGamePlayCanvas::*handler)();
    };
    static const std::array<Binding, 15> kBindings;

    void show_instruction();
    void ClipPlay();
    void Instructionremove();
    void show_gear(const Ref<Image>& chosen);

    // The same presses, passed on to the active player truck.
    enum class DriveGearChoice { Forward, Neutral, Reverse };
    void drive_engine();
    void drive_gear(DriveGearChoice gear);
    void drive_lights();
    void drive_indicators();
    void step_control_scheme();
    int selected_level() const;
    int selected_truck() const;
};

// The cab's wipers report their state here: the wiper button's picture, and the HUD's flag
// (on once they run fast, off again at rest).
void show_wiper_look(WiperLook look);

}  // namespace tg
