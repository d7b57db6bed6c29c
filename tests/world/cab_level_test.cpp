// The player truck's cab in the gameplay scene: its cameras reach the dashboard switcher, the
// HUD's camera and mirror buttons show them, and while driving none of them draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/gameplay/cab_content.h"
#include "level/gameplay_hud.h"
#include "level/level_fixture.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "world/cab.h"
#include "world/minimap.h"

namespace tg::test {
namespace {

// Starts level 0 and drives off before each test, then takes the switcher and the HUD from their
// static instances, which must be there by then.
class Cab : public LevelFixture {
  protected:
    void SetUp() override {
        // The flag is static and would carry over from an earlier test; it is cleared again in
        // TearDown for the tests that follow.
        CustomGamePlayCanvas::IsWipersOn = false;
        start_level(0);
        drive_off();
        switcher = DashCameraController::instance.get();
        hud = CustomGamePlayCanvas::instance.get();
        ASSERT_TRUE(switcher && hud);
    }
    void TearDown() override { CustomGamePlayCanvas::IsWipersOn = false; }

    bool in_truck(const Ref<Camera>& camera) const {
        // The cast is there because manager() is called from a const method; nothing is changed
        // through it.
        Object* truck = const_cast<Cab*>(this)->manager().SelectedPlayerTruck.get();
        // Climbs from the camera's own object to the root. An empty reference starts the loop at
        // null, so it counts as not in the truck.
        for (Object* o = camera ? &camera->object() : nullptr; o; o = o->parent()) {
            if (o == truck) return true;
        }
        return false;
    }
    // The cameras drawing the scene, but for the minimap's, which draws the map all along.
    std::vector<Camera*> drawing() {
        std::vector<Camera*> cams = RenderSystem::of(world).drawing_cameras();
        const MiniMapController* map = MiniMapController::instance.get();
        // Without a minimap instance nothing is removed. With one, the camera is matched by the
        // object it sits on, not by its own address.
        std::erase_if(
            cams, [&](const Camera* c) { return map && &c->object() == map->MinimapCamera.get(); });
        return cams;
    }
    bool drawing(const Ref<Camera>& camera) {
        auto cams = drawing();
        return std::find(cams.begin(), cams.end(), camera.get()) != cams.end();
    }

    // Plain pointers into the loaded scene. After another load_gameplay() they must not be used;
    // the instance has to be fetched again.
    DashCameraController* switcher = nullptr;
    CustomGamePlayCanvas* hud = nullptr;
};

TEST_F(Cab, TheTrucksCamerasReachTheSwitcherAndOnlyTheDrivingCameraDraws) {
    for (const Ref<Camera>& cam : switcher->DashCamera) EXPECT_TRUE(in_truck(cam));
    EXPECT_TRUE(in_truck(switcher->RightBackCamera));
    // Comparing whole lists also rules out a second camera drawing beside the driving one.
    EXPECT_EQ(drawing(), std::vector<Camera*>{switcher->DrivingCamera.get()});
    EXPECT_FALSE(world.log().contains("no dashboard camera switcher"));
}

TEST_F(Cab, TheCameraButtonShowsTheCabViewAndBack) {
    hud->ChangeCamera();
    for (const Ref<Camera>& cam : switcher->DashCamera) EXPECT_TRUE(drawing(cam));
    EXPECT_FALSE(drawing(switcher->DrivingCamera));
    // The mirror camera belongs to the truck too, but the cab view leaves it off; it has a
    // separate button.
    EXPECT_FALSE(drawing(switcher->RightBackCamera));
    hud->ChangeCamera();
    EXPECT_EQ(drawing(), std::vector<Camera*>{switcher->DrivingCamera.get()});
}

TEST_F(Cab, TheMirrorShowsTheRightRearViewCamerasPictureWhileOn) {
    Camera& mirror = *switcher->RightBackCamera;
    ASSERT_TRUE(mirror.target_texture());
    hud->MirrorImageReplacer();
    EXPECT_TRUE(drawing(switcher->RightBackCamera));
    auto* picture = hud->RightBackCameraObject->get_component<RawImage>();
    ASSERT_TRUE(picture);
    // The button shows the very texture the mirror camera draws into, so the picture is live and
    // not a copy.
    EXPECT_EQ(picture->texture(), mirror.target_texture());
    hud->MirrorImageReplacer();
    EXPECT_FALSE(drawing(switcher->RightBackCamera));
}

TEST_F(Cab, TheWiperButtonSweepsTheCabsArms) {
    auto* wipers =
        manager().SelectedPlayerTruck->get_component_in_children<WiperRotationController>();
    ASSERT_TRUE(wipers);
    ASSERT_EQ(wipers->WiperObjects.size(), 2u);
    hud->WiperToggle();
    run_seconds(0.5);
    for (const Ref<Object>& arm : wipers->WiperObjects) {
        // The bound is loose on purpose: it proves that both arms have left rest without fixing
        // the sweep time set in the content.
        EXPECT_GT(arm->transform().local_euler_angles().z, 20);
    }
    EXPECT_EQ(hud->Wiper->sprite_name(), "WiperOn");
}

TEST_F(Cab, WipersLeftFastInOneLevelFirstComeToRestInTheNext) {
    // The first press starts the wipers and the second makes them fast, and it is the second that
    // sets the static flag.
    hud->WiperToggle();
    hud->WiperToggle();
    ASSERT_TRUE(CustomGamePlayCanvas::IsWipersOn);
    // Replaces the scene but not the static flag, so the new HUD starts out believing the wipers
    // are fast while the new arms are at rest.
    load_gameplay();
    drive_off();
    CustomGamePlayCanvas& next = *CustomGamePlayCanvas::instance;
    auto* wipers =
        manager().SelectedPlayerTruck->get_component_in_children<WiperRotationController>();
    next.WiperToggle();
    EXPECT_FALSE(wipers->isWipersOn) << "the first press of the new level switches off";
    // Long enough for the arms' half-second return, at whose end the flag is cleared. Only then
    // does a press start the wipers again.
    run_seconds(0.6);
    EXPECT_FALSE(CustomGamePlayCanvas::IsWipersOn);
    EXPECT_EQ(next.Wiper->sprite_name(), "WiperOff");
    next.WiperToggle();
    EXPECT_EQ(next.Wiper->sprite_name(), "WiperOn");
}

}  // namespace
}  // namespace tg::test
