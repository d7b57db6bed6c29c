// The driving HUD on its real widgets: presses through the UI, once each, after pauses; the
// light, indicator and camera cycles; the instruction's timing; the dashboard bulb.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "content/gameplay/gameplay_hud.h"
#include "content/shared/ui_builders.h"
#include "content/startup/audio_content.h"
#include "core/static_events.h"
#include "engine/install.h"
#include "level/audio_manager.h"
#include "level/gameplay_hud.h"
#include "level/ui_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {
namespace {

// Builds the driving HUD in a small world of its own and presses its buttons as a player would.
// The fixture creates the truck, the level data and the stored level selection first, then the UI
// objects and dash cameras around them. Each press goes in as pointer input followed by one world
// step, and the tests then compare the HUD's state, the button sprites, the truck and the audio
// log. World, truck and HUD persist within a test, so presses build on one another and their order
// matters.
TexturePtr texture(const char* name) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    return t;
}

class Hud : public ::testing::Test {
  protected:
    Hud() {
        install_engine(world);
        content::build_audio_manager(world);
        // This is the controller that the tests read after each press, so it has to exist before
        // the HUD is built.
        truck = world.instantiate(truck_template("Truck")).get_component<VehicleController>();

        data = std::make_shared<GamePlayDataHolder>();
        // Two entries are made but only index 1 is filled, matching the SelectedLevel stored
        // below; an instruction read from the wrong index would come out without this text and
        // clip.
        data->LevelDataObject.resize(2);
        data->LevelDataObject[1].Statement = "Pick up the trailer";
        auto clip = std::make_shared<AudioClip>();
        clip->name = "Statement1";
        clip->length = 2;
        data->LevelDataObject[1].statmentClip = clip;
        dashboard = std::make_shared<Material>("Dashboard0");
        // Kept as a separate pointer so that the bulb test can check that the very same texture
        // object comes back, not just one of the same name.
        unlit = texture("DashUnlit");
        dashboard->main_texture = unlit;
        data->TruckDashboardMats = {dashboard};
        data->TruckDashboardTextures = {texture("DashLit")};
        // Stored before the HUD is built, because the instruction text is expected to be there
        // without a single frame having run.
        world.prefs().set_int("SelectedLevel", 1);

        // Lives until the end of the constructor, so the UI, the cameras and the cab are all
        // created inside one build scope.
        World::BuildScope scope(world);
        Object& manager_object = world.create_object("UiManager");
        manager_object.add_component<UiManager>();
        Object& canvas = content::make_canvas(world, "Canvas");
        hud_object = &content::make_stretched(world, "GamePlayCanvas", canvas);
        pause_panel = &content::make_panel(world, "PausePanel", canvas);
        manager_object.get_component<UiManager>()->PausePanel = pause_panel;
        manager_object.get_component<UiManager>()->GamePlayCanvas = hud_object;
        hud = &content::build_gameplay_hud(world, *hud_object, data);

        Camera* driving = &world.create_object("DrivingCamera").add_component<Camera>();
        cameras = &content::build_dash_camera_controller(world, driving);
        // This local hides the member of the same name. It only carries the cab cameras; the truck
        // the tests ask about is the controller instantiated above.
        Object& truck = world.create_object("Truck");
        content::CabCameras cab = content::add_cab_cameras(world, truck, {0, 2, 1});
        // The camera button switches these three together; the right back camera is kept apart
        // because only the mirror button controls it.
        cameras->DashCamera = {cab.DashCamera, cab.ChildCam, cab.LeftBackCam};
        cameras->RightBackCamera = cab.RightBackCam;
    }

    // Needs a button that is active together with its parents. The asserts leave only this helper,
    // so after a failed one the calling test goes on to its next line.
    void press(const Ref<Button>& button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->object().active_in_hierarchy()) << button->name();
        const Vec2 at = button->image()->screen_rect().center();
        // Down and up are queued at the centre of the button's image and handled in the one step
        // below, so the effect can be checked as soon as press() returns. Every press therefore
        // also moves the world on by a frame.
        UiSystem::of(world).queue_pointer(PointerAction::Down, at);
        UiSystem::of(world).queue_pointer(PointerAction::Up, at);
        world.step();
    }

    void run_seconds(double s) { run_for(world, s); }

    // One-shots and plays started on a source since the fixture began.
    int plays_on(const char* source) const {
        int n = 0;
        // The cast is there because this method is const while the audio system is reached through
        // a non-const world; the log is only read.
        for (const AudioLogEntry& e : AudioSystem::of(const_cast<World&>(world)).play_log()) {
            // Stop entries are left out, so a sound that starts and ends counts once.
            if (e.source == source && e.event != AudioEvent::Stop) ++n;
        }
        return n;
    }

    bool shown(const Ref<Image>& image) const { return image->object().active_self(); }

    // Declared first and so destroyed last, after the shared data and textures below have been
    // released by the fixture. The raw pointers further down refer to objects that this world
    // owns.
    World world;
    std::shared_ptr<GamePlayDataHolder> data;
    MaterialPtr dashboard;
    TexturePtr unlit;
    Object* hud_object = nullptr;
    Object* pause_panel = nullptr;
    CustomGamePlayCanvas* hud = nullptr;
    DashCameraController* cameras = nullptr;
    VehicleController* truck = nullptr;
};

TEST_F(Hud, AfterPausesEveryButtonRunsItsHandlerOnce) {
    world.step();
    // Each round disables and enables the HUD again. If enabling added its handlers anew, three
    // rounds would leave four per button, and a toggle pressed once would flip four times and end
    // where it began.
    for (int i = 0; i < 3; ++i) {
        press(hud->PauseButton);
        EXPECT_FALSE(hud_object->active_self());
        EXPECT_TRUE(pause_panel->active_self());
        // Resume, as the pause panel does.
        pause_panel->set_active(false);
        hud_object->set_active(true);
        world.step();
    }
    int wiper_events = 0;
    // The event is static and outlives the test, while the handler captures a local counter by
    // reference, so the token is kept for removing it at the end.
    EventToken wiper = StaticEventsHolder::WiperMovement.add([&](bool) { ++wiper_events; });

    press(hud->InstructionPanelButton);
    EXPECT_TRUE(hud->instructionPanel);
    EXPECT_FALSE(hud->InstructionPanelObject->active_self());
    // The start-engine button appears only after the instruction has run its 3.5 s, and the first
    // case below presses it.
    run_seconds(3.5);

    struct Case {
        const char* name;
        // A pointer to member lets one table name the buttons, with the reference itself looked up
        // in the HUD when the case is run.
        Ref<Button> CustomGamePlayCanvas::*button;
        std::function<bool()> ran_once;
    };
    auto& h = *hud;
    // The order is part of the test, as each check builds on the state left before it: the big
    // button starts the engine and the next one stops it, neutral follows reverse, and the right
    // indicator has to clear the hazard lights switched on just before.
    const Case cases[] = {
        // The big button first: it goes once the engine runs.
        {"big engine button", &CustomGamePlayCanvas::enginebtnStart,
         [&] { return h.engineStart && truck->engine_on(); }},
        {"engine", &CustomGamePlayCanvas::EngineButton,
         [&] { return !h.engineStart && !truck->engine_on(); }},
        {"forward", &CustomGamePlayCanvas::ForwardGearButton,
         [&] {
             // The gear sprites exclude one another: the new gear's sprite must be on and the
             // previous gear's off, besides the truck having changed gear.
             return shown(h.ForwardButtonColorSprite) && !shown(h.NutralButtonColorSprite) &&
                    truck->gear() == Gear::Forward;
         }},
        {"reverse", &CustomGamePlayCanvas::ReverseGearButton,
         [&] {
             return shown(h.ReverseButtonColorSprite) && !shown(h.ForwardButtonColorSprite) &&
                    truck->gear() == Gear::Reverse;
         }},
        {"neutral", &CustomGamePlayCanvas::NutralGearButton,
         [&] {
             return shown(h.NutralButtonColorSprite) && !shown(h.ReverseButtonColorSprite) &&
                    truck->gear() == Gear::Neutral;
         }},
        {"bulb", &CustomGamePlayCanvas::BulbButton, [&] { return h.bulbActivated; }},
        {"head light", &CustomGamePlayCanvas::HeadLightButton,
         [&] { return h.HeadLightState == 1; }},
        {"mirror", &CustomGamePlayCanvas::SideMirrorButton, [&] { return h.MirrorState; }},
        {"hazard", &CustomGamePlayCanvas::HazzardButton, [&] { return h.HazzardState; }},
        {"right indicator", &CustomGamePlayCanvas::RightIndicatorButton,
         [&] { return h.RightIndicatorState && !h.HazzardState; }},
        {"left indicator", &CustomGamePlayCanvas::LeftIndicatorButton,
         [&] { return h.LeftIndicatorState && !h.RightIndicatorState; }},
        {"wiper", &CustomGamePlayCanvas::Wiper, [&] { return wiper_events == 1; }},
        {"camera", &CustomGamePlayCanvas::ChangeCameraButton,
         [&] { return cameras->CameraToggle; }},
        {"controls", &CustomGamePlayCanvas::ChangeControlButton, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, so that the comparison covers this one press and not the clicks
        // before it.
        const int clicks = plays_on("SFX");
        press(h.*c.button);
        // Exactly one more click is what reveals a doubled handler where the state cannot: setting
        // Forward twice looks the same as once, and the controls case has no state check at all.
        EXPECT_EQ(plays_on("SFX"), clicks + 1);
        EXPECT_TRUE(c.ran_once());
    }
    const int horns = plays_on("Horn");
    const int clicks = plays_on("SFX");
    press(hud->HornButton);
    EXPECT_EQ(plays_on("Horn"), horns + 1);
    EXPECT_EQ(plays_on("SFX"), clicks);  // the horn has no click
    // Removed before wiper_events goes out of scope; a later wiper press would otherwise write to
    // a counter that no longer exists.
    StaticEventsHolder::WiperMovement.remove(wiper);
}

TEST_F(Hud, HeadLightsCycleOnHighOff) {
    world.step();
    const std::tuple<int, const char*, HeadLightMode> cycle[] = {
        {1, "HeadLightOn", HeadLightMode::On},
        {2, "HeadLightHigh", HeadLightMode::High},
        {0, "HeadLightOff", HeadLightMode::Off}};
    // The same button is pressed three times, and state, sprite and lamps must move together; the
    // third press returns to 0, so the cycle has no fourth state.
    for (const auto& [state, look, lamps] : cycle) {
        press(hud->HeadLightButton);
        EXPECT_EQ(hud->HeadLightState, state);
        EXPECT_EQ(hud->HeadLightButton->sprite_name(), look);
        EXPECT_EQ(truck->head_lights(), lamps);
    }
}

TEST_F(Hud, HazardAfterTheLeftIndicatorTakesOverBothButtons) {
    world.step();
    press(hud->LeftIndicatorButton);
    EXPECT_EQ(hud->LeftIndicatorButton->sprite_name(), "IndicatorOn");
    press(hud->HazzardButton);
    EXPECT_TRUE(hud->HazzardState);
    // Hazard clears the flags of both indicators although both buttons still show "IndicatorOn",
    // so the sprites alone do not tell which mode is active.
    EXPECT_FALSE(hud->LeftIndicatorState);
    EXPECT_FALSE(hud->RightIndicatorState);
    EXPECT_EQ(hud->LeftIndicatorButton->sprite_name(), "IndicatorOn");
    EXPECT_EQ(hud->RightIndicatorButton->sprite_name(), "IndicatorOn");
    EXPECT_TRUE(truck->hazard());

    // Pressing an indicator during hazard switches to that side alone instead of turning
    // everything off; the other button falls back to its off sprite.
    press(hud->LeftIndicatorButton);
    EXPECT_TRUE(hud->LeftIndicatorState);
    EXPECT_FALSE(hud->HazzardState);
    EXPECT_EQ(hud->LeftIndicatorButton->sprite_name(), "IndicatorOn");
    EXPECT_EQ(hud->RightIndicatorButton->sprite_name(), "IndicatorOff");
    EXPECT_TRUE(truck->left_indicator());
    EXPECT_FALSE(truck->hazard());

    // Now that the left indicator is the active mode, the same press turns it off and no lamp mode
    // is left on.
    press(hud->LeftIndicatorButton);
    EXPECT_FALSE(truck->left_indicator() || truck->right_indicator() || truck->hazard());
}

TEST_F(Hud, ChangeControlsStepsTheSchemeAndStoresTwoOneZero) {
    world.step();
    VehicleSettings& settings = VehicleSettings::of(world);
    // Set explicitly, because the expected steps depend on where the cycle starts; three presses
    // lead back to this scheme.
    settings.set_control_scheme(ControlScheme::SteeringWheel);
    const std::pair<ControlScheme, int> steps[] = {{ControlScheme::TouchButtons, 2},
                                                   {ControlScheme::Tilt, 1},
                                                   {ControlScheme::SteeringWheel, 0}};
    for (const auto& [scheme, stored] : steps) {
        press(hud->ChangeControlButton);
        EXPECT_EQ(settings.control_scheme(), scheme);
        EXPECT_EQ(world.prefs().get_int("Controls"), stored);
    }
    // The joystick stays, and nothing is stored.
    settings.set_control_scheme(ControlScheme::Joystick);
    // A marker text in the key that the presses above filled with numbers: had the joystick case
    // stored anything, the text would be gone.
    world.prefs().set_string("Controls", "Streering");
    press(hud->ChangeControlButton);
    EXPECT_EQ(settings.control_scheme(), ControlScheme::Joystick);
    EXPECT_EQ(world.prefs().get_string("Controls"), "Streering");
}

TEST_F(Hud, CameraButtonTwiceReturnsToTheDrivingCamera) {
    world.step();
    press(hud->ChangeCameraButton);
    // All three dash cameras must change on the same press while the driving camera does the
    // opposite, so the two views are not on together.
    for (const Ref<Camera>& cam : cameras->DashCamera) EXPECT_TRUE(cam->enabled());
    EXPECT_FALSE(cameras->DrivingCamera->enabled());
    press(hud->ChangeCameraButton);
    for (const Ref<Camera>& cam : cameras->DashCamera) EXPECT_FALSE(cam->enabled());
    EXPECT_TRUE(cameras->DrivingCamera->enabled());
    EXPECT_FALSE(cameras->CameraToggle);
    // The mirror camera is the mirror button's alone.
    EXPECT_FALSE(cameras->RightBackCamera->enabled());
    press(hud->SideMirrorButton);
    EXPECT_TRUE(cameras->RightBackCamera->enabled());
    EXPECT_TRUE(hud->RightBackCameraObject->active_self());
}

TEST_F(Hud, InstructionShowsForThreeAndAHalfSecondsEvenWhenClosedAtOnce) {
    EXPECT_EQ(hud->InstructionPanelStatement->text(), "Pick up the trailer");
    EXPECT_FALSE(hud->startenginebtn->active_self());
    press(hud->InstructionPanelButton);
    // The times run from the press: no voice at 0.4 s, started by 0.5 s, instruction still running
    // at 3.3 s, finished by 3.5 s. Closing the panel at once shortens none of it.
    run_seconds(0.4);
    EXPECT_EQ(plays_on("VO"), 0);
    run_seconds(0.1);
    EXPECT_EQ(plays_on("VO"), 1);
    run_seconds(2.8);
    EXPECT_FALSE(hud->startenginebtn->active_self());
    // The light is on while the instruction runs and goes off when the engine button appears; by
    // then both lights must be off.
    EXPECT_TRUE(hud->light1->active_self());
    run_seconds(0.2);
    EXPECT_TRUE(hud->startenginebtn->active_self());
    EXPECT_FALSE(hud->light1->active_self());
    EXPECT_FALSE(hud->light2->active_self());
}

TEST_F(Hud, BulbOnThenOffRestoresTheDashboardAndEmptiesTheSlot) {
    world.step();
    press(hud->BulbButton);
    EXPECT_EQ(dashboard->main_texture->name, "DashLit");
    // The bulb swaps the texture on the shared dashboard material, so the unlit one has to be
    // parked in this slot or switching off would have nothing to restore.
    EXPECT_EQ(data->DefaultDashboardMats, unlit);
    EXPECT_EQ(hud->BulbButton->sprite_name(), "BulbButtonColorSprite");
    press(hud->BulbButton);
    EXPECT_EQ(dashboard->main_texture, unlit);
    EXPECT_EQ(data->DefaultDashboardMats, nullptr);
    EXPECT_EQ(hud->BulbButton->sprite_name(), "BulbButtonFadeSprite");
}

}  // namespace
}  // namespace tg::test
