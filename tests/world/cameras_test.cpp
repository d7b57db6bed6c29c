/*
 * Exercises the camera components by stepping a World and comparing position, orientation and clip
 * distance with values worked out by hand. The garage orbit camera has a fixture and is driven
 * through its drag and move calls; the follow, orbit, shake and far-clip components are built
 * inside their own tests. At 30 frames a second an angular speed divided by 30 gives the turn per
 * frame, which most of the expected angles rest on. The far-clip test needs the device checker to
 * have run a frame before the camera component is enabled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/install.h"
#include "menus/garage_lights.h"
#include "platform/fx.h"
#include "platform/render.h"
#include "platform/world.h"
#include "world/cameras.h"
#include "world/memory_tiers.h"

namespace tg {
namespace {

float yaw_of(const Transform& t) {
    return t.euler_angles().y;
}

// The garage: two truck pivots and the orbit camera, truck 1 selected.
class GarageCamera : public ::testing::Test {
  protected:
    GarageCamera() {
        install_engine(world);
        // Stored before the camera exists, because the camera picks its first pivot from this
        // preference.
        world.prefs().set_int("SelectedTruck", 1);
        World::BuildScope scope(world);
        // The pivots stand 10 apart and the camera keeps 3 from its target, so a distance of 3
        // tells which truck it is looking at.
        for (float x : {0.0f, 10.0f}) {
            Object& pivot = world.create_object("Pivot");
            pivot.transform().set_position({x, 1, 0});
            pivots.emplace_back(pivot);
        }
        Object& cam = world.create_object("GarageCamera");
        rotater = &cam.add_component<OnDragCameraRotater>();
        // The hook MoveToTarget uses to tell the garage lights which truck was picked.
        rotater->truck_chosen = light_garage_truck;
        rotater->Targets = pivots;
        // The resting angles, pitch 10 and yaw 30, to which the camera eases back after a drag.
        rotater->reset_rotationX = 10;
        rotater->reset_rotationY = 30;
    }

    // Calls the handler directly, so the target angles change at once while the camera itself
    // moves in the following frames.
    void drag(float dx, float dy) {
        PointerEventData data;
        data.delta = {dx, dy};
        rotater->OnDrag(data);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step();
    }
    Transform& cam() { return rotater->transform(); }
    float distance_to(int pivot) {
        return distance(cam().position(), pivots[pivot]->transform().position());
    }

    World world;
    std::vector<Ref<Object>> pivots;
    OnDragCameraRotater* rotater = nullptr;
};

TEST_F(GarageCamera, LooksAtTheSelectedTruckAndEasesBackToItsRestingAngleAfterADrag) {
    frames(30);
    EXPECT_EQ(rotater->_target, pivots[1]);
    EXPECT_EQ(OnDragCameraRotater::instance, rotater);
    EXPECT_NEAR(distance_to(1), 3, 0.01f);
    // The camera's yaw is the orbit yaw plus 160: 30 at rest gives 190.
    EXPECT_NEAR(yaw_of(cam()), 30 + 160, 1);

    drag(40, 0);
    for (int i = 0; i < 15; ++i) {
        world.step();
        // Holds the drag with no movement, as a resting finger would, while the camera catches up.
        // The 40 pixels made 120 degrees, so it heads for 30 + 120 + 160 = 310.
        drag(0, 0);
    }
    EXPECT_NEAR(rotater->_rotationY, 30 + 120, 0.01f) << "3 degrees per pixel";
    EXPECT_TRUE(rotater->useCameraRotation);
    EXPECT_NEAR(yaw_of(cam()), 310, 5);

    rotater->OnEndDrag({});
    frames(45);  // 1.5 s against a smoothing time of 0.2 s
    EXPECT_FALSE(rotater->useCameraRotation);
    EXPECT_NEAR(yaw_of(cam()), 190, 0.5f);
    EXPECT_NEAR(cam().euler_angles().x, 10, 0.5f);
    EXPECT_NEAR(distance_to(1), 3, 0.01f) << "always at its distance from the pivot";
}

TEST_F(GarageCamera, PitchStaysWithinItsLimitsHoweverFarTheDragWhileYawIsFree) {
    frames(2);
    drag(0, -1000);
    // Pitch runs against the drag: a negative vertical delta raises it to the upper limit of 40, a
    // positive one lowers it to -40.
    EXPECT_EQ(rotater->_rotationX, 40);
    drag(0, 5000);
    EXPECT_EQ(rotater->_rotationX, -40);
    drag(1000, 0);
    // Yaw is neither limited nor wrapped: 1000 pixels at 3 degrees add 3000 to the resting 30.
    EXPECT_EQ(rotater->_rotationY, 30 + 3000) << "from its resting yaw";
}

TEST_F(GarageCamera, SpinsByItselfWhenAutoDragIsOn) {
    rotater->autoDrag = true;
    frames(31);
    // Counted from 0 and not from the resting yaw of 30: 31 frames of 5/30 degrees make about
    // 5.17.
    EXPECT_NEAR(rotater->_rotationY, 5 * 31 / 30.0f, 0.01f) << "5 degrees a second";
    EXPECT_EQ(rotater->recentDrag, rotater->_rotationY);
    EXPECT_TRUE(rotater->useCameraRotation);
}

TEST_F(GarageCamera, UpdatesOnlyEveryIntervalthFrame) {
    rotater->autoDrag = true;
    rotater->interval = 3;
    frames(30);
    // The ten frames that do run add 5/30 degrees each, about 1.67 in all. The time of the skipped
    // frames is not made up, so a larger interval also slows the spin.
    EXPECT_NEAR(rotater->_rotationY, 10 * 5 / 30.0f, 0.01f) << "10 of 30 frames";
}

TEST_F(GarageCamera, GlidesToAnotherTruckAndTellsTheLightsAtOnce) {
    frames(10);
    // The garage lights at night, truck 1's headlights on.
    Object& lights_object = world.create_object("GarageLights");
    auto& lights = lights_object.add_component<GarageLightController>();
    for (const char* name : {"Lights0", "Lights1"}) {
        lights.LightsInTrucks.emplace_back(&world.create_object(name, &lights_object));
    }
    lights.IsNight = true;
    // Starts with truck 1 lit, so that the move below has to switch one set off as well as the
    // other on.
    lights.LightsController(1);
    Vec3 forward = cam().forward();
    rotater->MoveToTarget(0);
    // Checked before any frame is run: the lights change inside MoveToTarget, not when the glide
    // arrives.
    EXPECT_TRUE(lights.LightsInTrucks[0]->active_self());
    EXPECT_FALSE(lights.LightsInTrucks[1]->active_self());
    EXPECT_TRUE(rotater->MovingTarget);
    // Half a second in the glide is still under way; 35 frames in all must be enough to finish it.
    frames(15);
    EXPECT_TRUE(rotater->MovingTarget);
    EXPECT_NEAR(cam().forward().x, forward.x, 1e-4f) << "the glide keeps the orientation";
    frames(20);
    EXPECT_FALSE(rotater->MovingTarget);
    EXPECT_NEAR(distance_to(0), 3, 0.05f);

    // Without the lights, and twice in a row: the second glide replaces the first.
    world.destroy(lights_object);
    frames(1);
    rotater->MoveToTarget(1);
    frames(5);
    // Turns back five frames into the glide to truck 1. If both glides ran on, they would pull the
    // camera to different pivots.
    rotater->MoveToTarget(0);
    frames(40);
    EXPECT_FALSE(rotater->MovingTarget);
    EXPECT_NEAR(distance_to(0), 3, 0.05f);

    // An index past the two pivots is logged and the present target is kept.
    rotater->MoveToTarget(5);
    EXPECT_TRUE(world.log().contains("no garage pivot for truck 5"));
    EXPECT_EQ(rotater->_target, pivots[0]);
}

TEST(FollowFromAbove, TrailsTheTruckFromAboveAndTurnsTheShortWay) {
    World world;
    install_engine(world);
    Object& truck = world.create_object("Truck");
    truck.transform().set_position({0, 0, 50});
    // -170 is the same heading as 190, only 20 degrees on from the camera's 170. Blending the raw
    // numbers would turn the camera 340 degrees the other way.
    truck.transform().set_euler_angles({0, -170, 0});
    Object& cam = world.create_object("TopCamera");
    cam.transform().set_euler_angles({30, 170, 0});
    auto& follow = cam.add_component<FollowFromAbove>();
    EXPECT_EQ(FollowFromAbove::instance, &follow);
    world.step();
    EXPECT_EQ(cam.transform().position(), Vec3{}) << "no target, no move";

    follow.target = truck;
    world.step();
    float yaw = cam.transform().euler_angles().y;
    EXPECT_GT(yaw, 170) << "through 180, not back through 0";
    // Four seconds, enough for the smoothed motion to settle within the tolerances.
    for (int i = 0; i < 120; ++i) world.step();
    // The resting place is 10 above the truck and 5 behind it along its own forward axis, so it
    // swings round as the truck turns.
    Vec3 wanted = truck.transform().position() + Vec3{0, 10, 0} - truck.transform().forward() * 5;
    EXPECT_NEAR(distance(cam.transform().position(), wanted), 0, 0.01f);
    // The same heading may read as 190 or -170, so the angles are compared by their shortest
    // difference.
    EXPECT_NEAR(delta_angle(cam.transform().euler_angles().y, 190), 0, 0.1f);
    EXPECT_NEAR(cam.transform().euler_angles().x, 30, 0.01f) << "pitch stays";
}

TEST(CameraOrbit, CirclesItsTargetOnlyWhenRotatingWithATarget) {
    World world;
    install_engine(world);
    Object& centre = world.create_object("Centre");
    centre.transform().set_position({5, 0, 5});
    Object& cam = world.create_object("OrbitCamera");
    auto& orbit = cam.add_component<CameraOrbit>();
    orbit.target = centre;
    for (int i = 0; i < 10; ++i) world.step();
    EXPECT_EQ(cam.transform().position(), Vec3{}) << "not rotating";
    // Each condition is tried alone, first a target without rotation and then rotation without a
    // target; neither may move the camera.
    orbit.rotate = true;
    orbit.target.reset();
    for (int i = 0; i < 10; ++i) world.step();
    EXPECT_EQ(cam.transform().position(), Vec3{}) << "no target";

    orbit.target = centre;
    for (int i = 0; i < 45; ++i) world.step();  // 1.5 s at 20 degrees a second
    // 45 frames of 20/30 degrees. An exact 30 also shows that the idle frames before did not
    // advance the angle.
    EXPECT_NEAR(orbit.angle, 30, 0.01f);
    Vec3 p = cam.transform().position();
    // A circle of radius 10, 5 above the target: at 30 degrees x is about 13.66 and z is 10.
    EXPECT_NEAR(p.x, 5 + 10 * std::cos(30 * kDegToRad), 0.01f);
    EXPECT_NEAR(p.y, 5, 0.01f);
    EXPECT_NEAR(p.z, 5 + 10 * std::sin(30 * kDegToRad), 0.01f);
    Vec3 to_centre = (centre.transform().position() - p).normalized();
    // A dot product above 0.999 means the camera faces the centre to within about 2.6 degrees.
    EXPECT_GT(dot(cam.transform().forward(), to_centre), 0.999f);
}

TEST(CameraShakes, EnablingTheShakeAndAShakersFirstFrameStartOneShakeEach) {
    World world;
    install_engine(world);
    Object& rig = world.create_object("camshake");
    // Added before CameraShake, which starts a shake on it as soon as it is enabled, here during
    // add_component.
    auto& camera_shaker = rig.add_component<CameraShaker>();
    auto& shake = rig.add_component<CameraShake>();
    ASSERT_EQ(camera_shaker.shakes().size(), 1u) << "enabled on creation";
    const Shake& s = camera_shaker.shakes().front();
    EXPECT_EQ(s.magnitude, 2.5f);
    EXPECT_EQ(s.roughness, 5);
    EXPECT_EQ(s.fade_in, 0.5f);
    EXPECT_EQ(s.fade_out, 0.5f);
    shake.set_enabled(false);
    shake.set_enabled(true);
    // Enabling again adds a second shake beside the first; switching off did not clear the list.
    EXPECT_EQ(camera_shaker.shakes().size(), 2u);

    Object& cam = world.create_object("Cam");
    auto& cam_shaker = cam.add_component<CameraShaker>();
    auto& s2 = world.create_object("Shaker").add_component<shaker>();
    s2.cam = &cam.add_component<Camera>();
    // Unlike CameraShake, this one waits for its first frame, which leaves time to set its camera
    // after adding it.
    EXPECT_TRUE(cam_shaker.shakes().empty());
    world.step();
    EXPECT_EQ(shaker::ins, &s2);
    EXPECT_EQ(cam_shaker.shakes().size(), 1u);
}

TEST(CameraFarAccordingToDevice, FarClipFollowsTheMemoryTier) {
    struct Case {
        float gb;
        float far;
    };
    // 8.1 GB keeps the scene's value.
    for (Case c :
         {Case{8.0f, 600}, Case{6.0f, 400}, Case{4.0f, 300}, Case{2.0f, 250}, Case{8.1f, 1234}}) {
        SCOPED_TRACE(std::to_string(c.gb) + " GB");
        World world;
        install_engine(world);
        world.device().override_system_memory_mb(static_cast<int>(std::lround(c.gb * 1024)));
        world.create_object("DeviceCapabilityChecker").add_component<DeviceCapabilityChecker>();
        world.step();  // the checker sorts the device on its first frame
        Object& o = world.create_object("Camera");
        auto& camera = o.add_component<Camera>();
        camera.set_far_clip(1234);
        // Switched off while the component is added, so that it is enabled, and reads the tier,
        // only after TargetCamera is set.
        o.set_active(false);
        o.add_component<CameraFarAccordingToDevice>().TargetCamera = &camera;
        o.set_active(true);
        EXPECT_EQ(camera.far_clip(), c.far);
        // The instance is static, so it is cleared before this case's World goes and the next one
        // builds its own checker.
        DeviceCapabilityChecker::Instance.reset();
    }
}

}  // namespace
}  // namespace tg
