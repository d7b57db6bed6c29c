// The cab in the weather: the wiper arms stepped by the HUD's wiper button, the raindrops
// fading in and out with the rain, and the cab's cameras handed to the dashboard switcher.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/gameplay/gameplay_hud.h"
#include "content/shared/ui_builders.h"
#include "core/static_events.h"
#include "engine/install.h"
#include "level/gameplay_hud.h"
#include "platform/fx.h"
#include "platform/render.h"
#include "platform/world.h"
#include "support/run_for.h"
#include "world/cab.h"

namespace tg {
namespace {

// Added to a wait that ends exactly when a tween does, so that the frame which completes the tween
// and runs its ending has surely passed.
constexpr double kFrame = 1.0 / 30;

// Degrees the arm is turned about its own Z axis from rest.
float sweep_angle(const Object& arm) {
    // Turns the X axis by the arm's rotation and measures where it points: at 90 degrees it lies
    // along +y, and atan2(1, 0) gives 90 back.
    Vec3 along = arm.transform().local_rotation() * Vec3::right();
    return std::atan2(along.y, along.x) * 180 / 3.14159265f;
}

// Holds a real HUD and a two-armed cab, so a press runs the whole way from the button to the arms
// and back to the HUD's picture. A test must call build() before anything else, as the pointers
// are null until then.
class Wipers : public ::testing::Test {
  protected:
    Wipers() {
        // Static, so it outlives each World; cleared here and in the destructor to keep the tests
        // independent of their order.
        CustomGamePlayCanvas::IsWipersOn = false;
        install_engine(world);
    }
    ~Wipers() override { CustomGamePlayCanvas::IsWipersOn = false; }

    // The HUD and a cab with two arms; `sweep` is the authored sweep time.
    void build(float sweep = 1) {
        // Keeps the components from waking until the arms, the sweep time and the look hook are
        // all set.
        World::BuildScope scope(world);
        Object& canvas = content::make_canvas(world, "Canvas");
        Object& hud_object = content::make_stretched(world, "GamePlayCanvas", canvas);
        hud = &content::build_gameplay_hud(world, hud_object, nullptr);
        Object& cab = world.create_object("Wipers");
        wipers = &cab.add_component<WiperRotationController>();
        wipers->show_look = show_wiper_look;
        wipers->duration = sweep;
        for (int i = 0; i < 2; ++i) {
            Object& arm = world.create_object("Arm", &cab);
            arms.push_back(&arm);
            wipers->WiperObjects.emplace_back(arm);
        }
    }

    void press() { hud->WiperToggle(); }
    void run_seconds(double s) { test::run_for(world, s); }
    std::string picture() const { return hud->Wiper->sprite_name(); }

    // The flag and the controller's state are separate, and together they tell four situations
    // apart: false/false at rest, false/true normal speed, true/true fast, true/false returning.
    // The flag therefore means fast or not yet back at rest, not that the wipers run.
    struct Look {
        bool hud_flag;
        bool running;
        const char* picture;
    };
    void expect_look(const Look& want, const std::string& when) {
        EXPECT_EQ(CustomGamePlayCanvas::IsWipersOn, want.hud_flag) << when;
        EXPECT_EQ(wipers->isWipersOn, want.running) << when;
        EXPECT_EQ(picture(), want.picture) << when;
    }

    World world;
    CustomGamePlayCanvas* hud = nullptr;
    WiperRotationController* wipers = nullptr;
    std::vector<Object*> arms;
};

TEST_F(Wipers, ThreePressesGoOnFastAndBackToRest) {
    build();
    world.step();
    expect_look({false, false, "WiperOff"}, "at the start");

    press();
    // The HUD flag stays false at normal speed; that is how the next press knows to go fast rather
    // than stop.
    expect_look({false, true, "WiperOn"}, "first press");
    run_seconds(0.5);
    // A sweep covers 90 degrees, so half its time gives 45. The tolerance of 4 allows for one
    // frame, which moves an arm 3 degrees.
    for (Object* arm : arms) EXPECT_NEAR(sweep_angle(*arm), 45, 4) << "half a 1 s sweep";
    run_seconds(0.5);
    for (Object* arm : arms) EXPECT_NEAR(sweep_angle(*arm), 90, 4) << "the sweep's far end";
    run_seconds(0.5);
    for (Object* arm : arms) EXPECT_NEAR(sweep_angle(*arm), 45, 4) << "and back again";

    press();
    expect_look({true, true, "WiperFast"}, "second press");
    ASSERT_EQ(wipers->rotationTween.size(), 2u);
    // Going fast speeds up the running tweens, one for each arm, instead of starting new ones: at
    // scale 2 a 1 s sweep takes half a second.
    for (const Tween& sweep : wipers->rotationTween) EXPECT_FLOAT_EQ(sweep.time_scale(), 2);

    press();
    // The controller stops at once, but the flag and the picture wait for the arms to reach rest.
    expect_look({true, false, "WiperFast"}, "third press: returning");
    EXPECT_TRUE(wipers->rotationTween.empty());
    run_seconds(0.5 + kFrame);
    expect_look({false, false, "WiperOff"}, "rested");
    for (Object* arm : arms) EXPECT_NEAR(sweep_angle(*arm), 0, 0.01);
    // Another second at rest shows that no sweep tween survived the switch-off.
    run_seconds(1);
    for (Object* arm : arms) EXPECT_NEAR(sweep_angle(*arm), 0, 0.01) << "nothing sweeps on";
}

TEST_F(Wipers, APressWhileReturningRestartsTheReturnFromWhereTheArmsAre) {
    build();
    press();
    press();
    // At double speed 0.3 s counts as 0.6 of a sweep, and 0.6 of 90 is 54.
    run_seconds(0.3);  // fast: 0.3 s sweeps 54 degrees
    press();
    run_seconds(0.25);
    const float halfway = sweep_angle(*arms[0]);
    // Wide bounds: the arms must be on their way back but not there, whatever easing the return
    // uses.
    EXPECT_GT(halfway, 5);
    EXPECT_LT(halfway, 50);

    press();  // the HUD still reads fast, so this is another switch-off
    expect_look({true, false, "WiperFast"}, "second return");
    run_seconds(0.4);
    // The first return began 0.65 s ago and would have finished by now, so arms still off rest
    // mean that the second press replaced it.
    EXPECT_GT(sweep_angle(*arms[0]), 0.5) << "the new return takes its full 0.5 s";
    EXPECT_EQ(picture(), "WiperFast");
    run_seconds(0.1 + kFrame);
    expect_look({false, false, "WiperOff"}, "rested after the second return");
    EXPECT_NEAR(sweep_angle(*arms[0]), 0, 0.01);
}

TEST_F(Wipers, AfterASwitchOffASweepTakesOneSecondWhateverItWasBefore) {
    build(0.5f);
    press();
    // Half of the authored 0.5 s sweep, so again 45 degrees.
    run_seconds(0.25);
    EXPECT_NEAR(sweep_angle(*arms[0]), 45, 4) << "the authored 0.5 s sweep";
    press();
    press();
    // Switching off overwrites the authored 0.5 s with 1, and the later sweeps use the new value.
    EXPECT_FLOAT_EQ(wipers->duration, 1);
    // The return must finish before the next press. Until it clears the flag, a press counts as
    // another switch-off and would not start the arms.
    run_seconds(0.5 + kFrame);
    press();
    run_seconds(0.5);
    EXPECT_NEAR(sweep_angle(*arms[0]), 45, 4) << "half of a 1 s sweep";
}

TEST_F(Wipers, ALevelLeftInFastModeFirstOnlyRestsTheArms) {
    // The HUD's flag outlives the scene: the previous level ended with the wipers fast.
    CustomGamePlayCanvas::IsWipersOn = true;
    // Building the HUD does not clear the flag, so the old level's value is what the first press
    // meets.
    build();
    press();
    // The new HUD shows its resting picture from the start, since nothing has put the fast one
    // there in this scene.
    expect_look({true, false, "WiperOff"}, "first press sends off");
    run_seconds(0.5 + kFrame);
    expect_look({false, false, "WiperOff"}, "returned");
    for (Object* arm : arms) EXPECT_NEAR(sweep_angle(*arm), 0, 0.01);
    press();
    expect_look({false, true, "WiperOn"}, "second press starts them");
}

TEST_F(Wipers, StopListeningWhileDisabled) {
    build();
    // With the controller off, the press reaches no one: the picture stays as it was, because the
    // HUD does not change it without the controller.
    wipers->set_enabled(false);
    press();
    EXPECT_FALSE(wipers->isWipersOn);
    EXPECT_EQ(picture(), "WiperOff");
    wipers->set_enabled(true);
    // The unheard press has not been stored or counted: this one acts as a first press and starts
    // the wipers.
    press();
    EXPECT_TRUE(wipers->isWipersOn);
}

// ---- raindrops and camera registration ---------------------------------------------------

class Droplets : public ::testing::Test {
  protected:
    // Builds a truck whose four cameras and raindrops all start disabled, so that whatever is on
    // later was switched on by the code under test. The fields are filled inside the scope because
    // the handler registers its cameras on being enabled, and no test steps a frame before reading
    // them.
    Droplets() {
        install_engine(world);
        World::BuildScope scope(world);
        Camera& driving = world.create_object("DrivingCamera").add_component<Camera>();
        switcher = &content::build_dash_camera_controller(world, &driving);
        Object& truck = world.create_object("Truck");
        auto camera = [&](const char* name) {
            Camera& c = world.create_object(name, &truck).add_component<Camera>();
            c.set_enabled(false);
            return &c;
        };
        driver = camera("DashCamera");
        drops = &driver->object().add_component<ScreenRaindrops>();
        drops->set_enabled(false);
        handler = &driver->object().add_component<RainDropletsHandler>();
        handler->rainDropComponent = drops;
        // The fades below are timed against this one second.
        handler->EffectEnablingDuration = 1;
        handler->ChildCam = camera("ChildCam");
        handler->LeftBackCam = camera("LeftBackCam");
        handler->RightBackCam = camera("RightBackCam");
    }

    void run_seconds(double s) { test::run_for(world, s); }

    struct Drops {
        bool enabled;
        int quality;
        float fade;
        float intensity;
        bool blur;
    };
    void expect_drops(const Drops& want, const std::string& when) {
        EXPECT_EQ(drops->enabled(), want.enabled) << when;
        EXPECT_EQ(drops->quality(), want.quality) << when;
        EXPECT_NEAR(drops->fade(), want.fade, 1e-4) << when;
        EXPECT_NEAR(drops->intensity(), want.intensity, 1e-4) << when;
        EXPECT_EQ(drops->blur(), want.blur) << when;
    }

    World world;
    DashCameraController* switcher = nullptr;
    Camera* driver = nullptr;
    ScreenRaindrops* drops = nullptr;
    RainDropletsHandler* handler = nullptr;
};

TEST_F(Droplets, TheCabCamerasFillTheSwitchersSlotsWhenEnabled) {
    // The handler's own camera takes slot 0, followed by the child and left rear cameras. The
    // right rear one goes to a field apart from the array, so SwitchCamera leaves it alone.
    EXPECT_EQ(switcher->DashCamera[0], driver);
    EXPECT_EQ(switcher->DashCamera[1], handler->ChildCam);
    EXPECT_EQ(switcher->DashCamera[2], handler->LeftBackCam);
    EXPECT_EQ(switcher->RightBackCamera, handler->RightBackCam);

    switcher->SwitchCamera();
    for (const Ref<Camera>& cam : switcher->DashCamera) EXPECT_TRUE(cam->enabled());
    EXPECT_FALSE(switcher->DrivingCamera->enabled());
    EXPECT_FALSE(switcher->RightBackCamera->enabled()) << "the mirror has its own button";
}

TEST_F(Droplets, FadeInWithRainThenOutWhenItStops) {
    StaticEventsHolder::RainStart.raise(true);
    EXPECT_TRUE(world.log().contains("Droplets Started"));
    // The drops are switched on in the same call as the event, but at zero fade and intensity, so
    // nothing pops into view.
    expect_drops({true, 1, 0, 0, false}, "rain starts");
    run_seconds(0.5);
    EXPECT_NEAR(drops->fade(), 0.5f, 0.1f) << "sine in-out is halfway at half time";
    EXPECT_FALSE(drops->blur());
    run_seconds(0.5 + kFrame);
    // Quality 3, intensity 2 and the blur arrive when the fade-in ends; the check at half time
    // found the blur still off.
    expect_drops({true, 3, 1, 2, true}, "raining");

    StaticEventsHolder::WiperMovement.raise(true);
    run_seconds(0.2);
    expect_drops({true, 3, 1, 2, true}, "the wipers leave the drops alone");

    StaticEventsHolder::RainStart.raise(false);
    // Only the blur goes with the event itself; the other values hold until the fade-out has
    // moved.
    expect_drops({true, 3, 1, 2, false}, "blur off at once");
    run_seconds(0.5);
    // Restarts the one-second fade-out halfway through. Timed from the first event it would end at
    // 1 s, but it now ends at 1.5 s, which is why the drops are still on at the next check.
    StaticEventsHolder::RainStart.raise(false);  // the next ramp-down step
    run_seconds(0.5);
    EXPECT_TRUE(drops->enabled()) << "the fade-out started again";
    run_seconds(0.5 + kFrame);
    // The end of the fade-out disables the drops and leaves quality 1 and intensity 0.2; the next
    // rain sets its own starting values.
    expect_drops({false, 1, 0, 0.2f, false}, "dry");
}

TEST_F(Droplets, RainThatReturnsDuringTheFadeOutKeepsTheDrops) {
    StaticEventsHolder::RainStart.raise(true);
    run_seconds(1 + kFrame);
    StaticEventsHolder::RainStart.raise(false);
    // Halfway through the fade-out, so its ending is still to come when the rain returns.
    run_seconds(0.5);
    StaticEventsHolder::RainStart.raise(true);
    // Covers the whole new fade-in and also the half second the old fade-out had left. Had that
    // one lived on, its ending would have switched the drops off in this time.
    run_seconds(1 + kFrame);
    expect_drops({true, 3, 1, 2, true}, "raining again, whatever the old fade-out wanted");
}

TEST_F(Droplets, ADisabledHandlerHearsNoRain) {
    handler->set_enabled(false);
    StaticEventsHolder::RainStart.raise(true);
    // Longer than the one-second fade, so a late start would show as well.
    run_seconds(1.1);
    EXPECT_FALSE(drops->enabled());
    EXPECT_FALSE(world.log().contains("Droplets Started"));
}

}  // namespace
}  // namespace tg
