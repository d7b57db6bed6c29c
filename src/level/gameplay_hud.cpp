/*
 * Turns presses on the driving screen into a sound, a changed look and, for engine, gears, lights
 * and indicators, a command to the active player truck. Handlers are attached from one table when
 * the HUD is enabled and detached when it is disabled. A handler updates the HUD's state first and
 * then calls a drive_ method, which reads those fields or takes the gear as its argument. The
 * wipers work the other way round: a press raises an event, and the look and flag come back
 * through show_wiper_look.
 */
#include "level/gameplay_hud.h"

#include "ads/ads_controller.h"
#include "core/static_events.h"
#include "level/audio_manager.h"
#include "level/ui_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/vehicle.h"

namespace tg {

namespace {

// A stored selection that indexes content, or entry 0 when it lies outside it (the level
// controller reports the bad value).
int content_index(int stored, std::size_t size) {
    // Index 0 comes back even when the list is empty, so callers still have to test what they
    // find: level() for null, and the dashboard lists by their own range check.
    return GamePlayDataHolder::in_range(stored, size) ? stored : 0;
}

void show(const Ref<Object>& object, bool on) {
    if (object) object->set_active(on);
}

void show(const Ref<Image>& image, bool on) {
    if (image) image->object().set_active(on);
}

void give_sprite(const Ref<Button>& button, const SpritePtr& sprite) {
    if (button) button->set_sprite(sprite);
}

// Has the same signature as tg::play_sound in level/game_sounds.h; including that header here
// would make the unqualified calls below ambiguous.
void play_sound(std::string_view name) {
    if (AudioManager::instance) AudioManager::instance->PlaySound(name);
}

// The level's spoken instruction, played once on the audio manager's voice source.
void play_voice_clip(const AudioClipPtr& clip) {
    if (AudioManager::instance && AudioManager::instance->VO) {
        AudioManager::instance->VO->play_one_shot(clip);
    }
}

}  // namespace

// ---- CustomGamePlayCanvas -------------------------------------------------------------

const std::array<CustomGamePlayCanvas::Binding, 15> CustomGamePlayCanvas::kBindings = {{
    {&CustomGamePlayCanvas::Wiper, &CustomGamePlayCanvas::WiperToggle},
    {&CustomGamePlayCanvas::ChangeCameraButton, &CustomGamePlayCanvas::ChangeCamera},
    {&CustomGamePlayCanvas::EngineButton, &CustomGamePlayCanvas::StartEngine},
    {&CustomGamePlayCanvas::enginebtnStart, &CustomGamePlayCanvas::StartEngine},
    {&CustomGamePlayCanvas::InstructionPanelButton, &CustomGamePlayCanvas::CloseInstructionPanel},
    {&CustomGamePlayCanvas::ForwardGearButton, &CustomGamePlayCanvas::ForwardGear},
    {&CustomGamePlayCanvas::NutralGearButton, &CustomGamePlayCanvas::NutralGear},
    {&CustomGamePlayCanvas::ReverseGearButton, &CustomGamePlayCanvas::ReverseGear},
    {&CustomGamePlayCanvas::HornButton, &CustomGamePlayCanvas::PlayHorn},
    {&CustomGamePlayCanvas::BulbButton, &CustomGamePlayCanvas::BulbController},
    {&CustomGamePlayCanvas::HeadLightButton, &CustomGamePlayCanvas::HeadLightImageReplacer},
    {&CustomGamePlayCanvas::SideMirrorButton, &CustomGamePlayCanvas::MirrorImageReplacer},
    {&CustomGamePlayCanvas::HazzardButton, &CustomGamePlayCanvas::HazzardImageReplacer},
    {&CustomGamePlayCanvas::RightIndicatorButton,
     &CustomGamePlayCanvas::RightIndicatorImageReplacer},
    {&CustomGamePlayCanvas::LeftIndicatorButton, &CustomGamePlayCanvas::LeftIndicatorImageReplacer},
}};

void CustomGamePlayCanvas::awake() {
    instance = this;
    // CloseInstructionPanel sets this flag; while it is unset, waking up shows the instruction.
    if (!instructionPanel) show_instruction();
}

void CustomGamePlayCanvas::on_enable() {
    for (const Binding& b : kBindings) {
        if (const Ref<Button>& button = this->*b.button) button->on_click.add(this, b.handler);
    }
}

void CustomGamePlayCanvas::on_disable() {
    for (const Binding& b : kBindings) {
        // Must name the same owner and handler pair that on_enable added, or the press would stay
        // attached while the HUD is off.
        if (const Ref<Button>& button = this->*b.button) button->on_click.remove(this, b.handler);
    }
}

int CustomGamePlayCanvas::selected_level() const {
    // Without a data holder the size is 0, and the level falls back to index 0.
    const std::size_t levels =
        GamePlayDataHolderObject ? GamePlayDataHolderObject->LevelDataObject.size() : 0;
    return content_index(prefs().get_int("SelectedLevel"), levels);
}

int CustomGamePlayCanvas::selected_truck() const {
    // The range comes from TruckDashboardMats; TruckDashboardTextures may be shorter, which is why
    // BulbController checks it separately.
    const std::size_t trucks =
        GamePlayDataHolderObject ? GamePlayDataHolderObject->TruckDashboardMats.size() : 0;
    return content_index(prefs().get_int("SelectedTruck"), trucks);
}

void CustomGamePlayCanvas::show_instruction() {
    if (GamePlayDataHolderObject && InstructionPanelStatement) {
        if (const LevelsData* level = GamePlayDataHolderObject->level(selected_level())) {
            InstructionPanelStatement->set_text(level->Statement);
        }
    }
    show(InstructionPanelObject, true);
    // Two timers run side by side: the voice clip starts after 0.5 s and the panel goes after 3.5
    // s, when the start button hidden below comes back.
    invoke("Instructionremove", kInstructionTime, [this] { Instructionremove(); });
    show(startenginebtn, false);
    invoke("ClipPlay", kInstructionClipDelay, [this] { ClipPlay(); });
}

void CustomGamePlayCanvas::ClipPlay() {
    if (!GamePlayDataHolderObject) return;
    const LevelsData* level = GamePlayDataHolderObject->level(selected_level());
    if (!level || !level->statmentClip) return;
    play_voice_clip(level->statmentClip);
}

void CustomGamePlayCanvas::Instructionremove() {
    show(InstructionPanelObject, false);
    show(startenginebtn, true);
    show(light1, false);
    show(light2, false);
}

// Leaves both timers of show_instruction running: closed after 1 s, the panel is gone at once, but
// the start button still appears at 3.5 s.
void CustomGamePlayCanvas::CloseInstructionPanel() {
    play_sound("Click");
    instructionPanel = true;
    show(InstructionPanelObject, false);
}

void CustomGamePlayCanvas::StartEngine() {
    play_sound("Click");
    if (engineStart) {
        // The line names the state before the press.
        log().debug("engine on");
        give_sprite(EngineButton, EngineOffSprite);
        engineStart = false;
    } else {
        log().debug("engine off");
        engineStart = true;
        give_sprite(EngineButton, EngineOnSprite);
        play_sound("EngineStart");
    }
    // Comes after the flip, because drive_engine sends engineStart as it now stands.
    drive_engine();
}

// Finds the chosen picture by address, so pass the member itself: a copied Ref would match none of
// the three and hide them all.
void CustomGamePlayCanvas::show_gear(const Ref<Image>& chosen) {
    for (const Ref<Image>* gear :
         {&ForwardButtonColorSprite, &NutralButtonColorSprite, &ReverseButtonColorSprite}) {
        show(*gear, gear == &chosen);
    }
}

void CustomGamePlayCanvas::ForwardGear() {
    play_sound("Click");
    show_gear(ForwardButtonColorSprite);
    drive_gear(DriveGearChoice::Forward);
}

void CustomGamePlayCanvas::NutralGear() {
    play_sound("Click");
    show_gear(NutralButtonColorSprite);
    drive_gear(DriveGearChoice::Neutral);
}

void CustomGamePlayCanvas::ReverseGear() {
    play_sound("Click");
    show_gear(ReverseButtonColorSprite);
    drive_gear(DriveGearChoice::Reverse);
}

void CustomGamePlayCanvas::PlayHorn() {
    play_sound("Horn");
}

void CustomGamePlayCanvas::HeadLightImageReplacer() {
    play_sound("Click");
    // Steps 0 to 1 to 2 and back to 0, so three presses return to off. Any other value leaves
    // before drive_lights, which uses the state as an array index.
    switch (HeadLightState) {
        case 0:
            HeadLightState = 1;
            give_sprite(HeadLightButton, HeadLightOn);
            break;
        case 1:
            HeadLightState = 2;
            give_sprite(HeadLightButton, HeadLightHigh);
            break;
        case 2:
            HeadLightState = 0;
            give_sprite(HeadLightButton, HeadLightOff);
            break;
        default:
            return;
    }
    drive_lights();
}

void CustomGamePlayCanvas::HazzardImageReplacer() {
    play_sound("Click");
    // Picked from the state before the flip: hazard off now means both arrows light up. With the
    // left indicator on, a press lights both pictures and clears the left flag, so
    // drive_indicators sends the hazard command.
    const SpritePtr& look = HazzardState ? IndicatorOff : IndicatorOn;
    give_sprite(LeftIndicatorButton, look);
    give_sprite(RightIndicatorButton, look);
    HazzardState = !HazzardState;
    RightIndicatorState = false;
    LeftIndicatorState = false;
    drive_indicators();
}

void CustomGamePlayCanvas::LeftIndicatorImageReplacer() {
    play_sound("Click");
    // Flipped first, so the picture follows the new state, unlike in HazzardImageReplacer. Pressed
    // while the hazard is on, it starts from false: left lights, right goes dark and the hazard
    // flag clears.
    LeftIndicatorState = !LeftIndicatorState;
    give_sprite(LeftIndicatorButton, LeftIndicatorState ? IndicatorOn : IndicatorOff);
    give_sprite(RightIndicatorButton, IndicatorOff);
    HazzardState = false;
    RightIndicatorState = false;
    drive_indicators();
}

void CustomGamePlayCanvas::RightIndicatorImageReplacer() {
    play_sound("Click");
    RightIndicatorState = !RightIndicatorState;
    give_sprite(RightIndicatorButton, RightIndicatorState ? IndicatorOn : IndicatorOff);
    give_sprite(LeftIndicatorButton, IndicatorOff);
    HazzardState = false;
    LeftIndicatorState = false;
    drive_indicators();
}

void CustomGamePlayCanvas::MirrorImageReplacer() {
    play_sound("Click");
    Camera* mirror = DashCameraController::instance
                         ? DashCameraController::instance->RightBackCamera.get()
                         : nullptr;
    if (MirrorState) {
        give_sprite(SideMirrorButton, MirrorOff);
        show(RightBackCameraObject, false);
        if (mirror) mirror->set_enabled(false);
        MirrorState = false;
    } else {
        give_sprite(SideMirrorButton, MirrorOn);
        // The camera starts before its view is shown, and in the branch above the view goes before
        // the camera stops, so the view is not up with a disabled camera.
        if (mirror) mirror->set_enabled(true);
        show(RightBackCameraObject, true);
        MirrorState = true;
    }
}

void CustomGamePlayCanvas::BulbController() {
    play_sound("Click");
    GamePlayDataHolder* data = GamePlayDataHolderObject.get();
    const int truck = selected_truck();
    Material* dashboard = nullptr;
    // A non-null dashboard therefore implies a non-null data, which the uses of data below rely
    // on. The check is needed since selected_truck gives 0 for an empty list.
    if (data && GamePlayDataHolder::in_range(truck, data->TruckDashboardMats.size())) {
        dashboard = data->TruckDashboardMats[truck].get();
    }
    if (!bulbActivated) {
        if (dashboard) {
            // The plain texture has to be saved before it is overwritten; the second press puts it
            // back from here and then lets go of it.
            data->DefaultDashboardMats = dashboard->get_texture("_MainTex");
            if (GamePlayDataHolder::in_range(truck, data->TruckDashboardTextures.size())) {
                dashboard->set_texture("_MainTex", data->TruckDashboardTextures[truck]);
            }
        }
        give_sprite(BulbButton, BulbButtonColorSprite);
        bulbActivated = true;
    } else {
        if (dashboard) dashboard->set_texture("_MainTex", data->DefaultDashboardMats);
        bulbActivated = false;
        if (data) data->DefaultDashboardMats.reset();
        give_sprite(BulbButton, BulbButtonFadeSprite);
    }
}

void CustomGamePlayCanvas::WiperToggle() {
    play_sound("Click");
    // Asks for the opposite state without changing IsWipersOn or the picture; both follow when
    // show_wiper_look is called.
    StaticEventsHolder::WiperMovement.raise(!IsWipersOn);
}

void CustomGamePlayCanvas::ChangeCamera() {
    play_sound("Click");
    if (DashCameraController::instance) DashCameraController::instance->SwitchCamera();
}

void CustomGamePlayCanvas::ChangeControls() {
    play_sound("Click");
    // Wheel -> buttons -> tilt -> wheel; the joystick scheme stays as it is.
    step_control_scheme();
}

void CustomGamePlayCanvas::PausePanel() {
    play_sound("Click");
    if (UiManager::instance && UiManager::instance->PausePanel) {
        UiManager::instance->PausePanel->set_active(true);
    } else {
        log().error("CustomGamePlayCanvas: no pause panel to show");
    }
    // Deactivating the HUD runs on_disable, which detaches the buttons; the method itself still
    // goes on to the ad request.
    object().set_active(false);
    if (AdsController::Instance) {
        AdsController::Instance->ShowInterstitialAd_Loading_Admob(0);
    } else {
        log().error("CustomGamePlayCanvas: no AdsController for the pause interstitial");
    }
}

// ---- driving the truck ----------------------------------------------------------------

void CustomGamePlayCanvas::drive_engine() {
    // Looked up at each press instead of being kept, so no truck pointer can go stale; without an
    // active truck just the HUD changes.
    if (VehicleController* truck = VehicleSceneManager::active_player_vehicle(world())) {
        truck->set_engine_on(engineStart);
    }
}

void CustomGamePlayCanvas::drive_gear(DriveGearChoice gear) {
    VehicleController* truck = VehicleSceneManager::active_player_vehicle(world());
    if (!truck) return;
    switch (gear) {
        case DriveGearChoice::Forward:
            truck->set_gear(Gear::Forward);
            break;
        case DriveGearChoice::Neutral:
            truck->set_gear(Gear::Neutral);
            break;
        case DriveGearChoice::Reverse:
            truck->set_gear(Gear::Reverse);
            break;
    }
}

void CustomGamePlayCanvas::drive_lights() {
    VehicleController* truck = VehicleSceneManager::active_player_vehicle(world());
    if (!truck) return;
    constexpr HeadLightMode kModes[] = {HeadLightMode::Off, HeadLightMode::On, HeadLightMode::High};
    // Needs HeadLightState within 0 to 2, which HeadLightImageReplacer ensures by returning early
    // otherwise.
    truck->set_head_lights(kModes[HeadLightState]);
}

void CustomGamePlayCanvas::drive_indicators() {
    VehicleController* truck = VehicleSceneManager::active_player_vehicle(world());
    if (!truck) return;
    // At most one of the three is on; switching one on switches the others off.
    if (HazzardState) {
        truck->set_hazard(true);
    } else if (LeftIndicatorState) {
        truck->set_left_indicator(true);
    } else if (RightIndicatorState) {
        truck->set_right_indicator(true);
    } else {
        // Reached when the lit one is pressed again: left twice leaves the three flags false, and
        // each light is switched off by its own call.
        truck->set_hazard(false);
        truck->set_left_indicator(false);
        truck->set_right_indicator(false);
    }
}

void CustomGamePlayCanvas::step_control_scheme() {
    VehicleSettings& settings = VehicleSettings::of(world());
    if (settings.control_scheme() == ControlScheme::Joystick) return;
    const ControlScheme now = settings.step_control_scheme();
    prefs().set_int("Controls", VehicleSettings::control_index(now));
}

void show_wiper_look(WiperLook look) {
    // Done before the HUD lookup, so the flag keeps up even without a HUD. WiperLook::On changes
    // the picture but leaves the flag as it was.
    if (look == WiperLook::Fast) CustomGamePlayCanvas::IsWipersOn = true;
    if (look == WiperLook::Off) CustomGamePlayCanvas::IsWipersOn = false;
    CustomGamePlayCanvas* hud = CustomGamePlayCanvas::instance.get();
    if (!hud || !hud->Wiper) return;
    const SpritePtr& picture = look == WiperLook::Off  ? hud->WiperOff
                               : look == WiperLook::On ? hud->WiperOn
                                                       : hud->WiperFast;
    hud->Wiper->set_sprite(picture);
}

}  // namespace tg
