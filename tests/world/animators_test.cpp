/*
 * Checks small animation and scene-helper components by what they leave behind after simulated
 * time: yaw, speeds, texture offsets, local positions, active flags. The fixture prepares a World
 * with install_engine, then a test adds a component, sets its public fields, runs frames of 1/30 s
 * and reads the result. Speeds are worked out from elapsed time, so the frame counts matter. The
 * sky test also goes through the static RainStart event, which lives outside the World.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/static_events.h"
#include "engine/install.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "world/animators.h"

namespace tg {
namespace {

class Animators : public ::testing::Test {
  protected:
    Animators() {
        world.log().set_output_enabled(false);
        install_engine(world);
    }
    // Frames of 1/30 s.
    void run_seconds(double s) { world.run_frames(static_cast<int>(std::lround(s * 30))); }
    // Degrees turned about the object's own Y axis between two looks at its forward vector.
    static float yaw_of(const Object& o) {
        // Forward along +z gives 0 and along +x gives 90. The result lies between -180 and 180, so
        // a difference of two yaws has to be folded before it is compared.
        const Vec3 f = o.transform().forward();
        return std::atan2(f.x, f.z) * kRadToDeg;
    }

    World world;
};

TEST_F(Animators, ARotorInSpinDownModeWindsDownAndGoesSilent) {
    Object& rotor = world.create_object("Rotor");
    auto& sound = rotor.add_component<AudioSource>();
    auto& spin = rotor.add_component<AutoRotater>();
    spin.krnahai = true;
    spin.heliaudi = sound;
    struct Phase {
        double until;
        float speed;
    };
    // Phase times are absolute. The extra step in the loop moves the clock one frame past each
    // mark, so every run is measured from the current time: after 5.9 s plus a frame, 1.967 s or
    // 59 frames remain to 7.9 s.
    for (Phase phase : {Phase{5.9, 500}, Phase{7.9, 400}, Phase{8.9, 200}, Phase{10, 0}}) {
        run_seconds(phase.until - world.time().time());
        SCOPED_TRACE(phase.until);
        EXPECT_EQ(spin.yspeed, phase.speed);
        const float before = yaw_of(rotor);
        world.step();
        // Folds the jump at 180 degrees: from 175 to -170 the raw difference is -345, which
        // becomes 15. The sign is dropped, so either turning direction passes; at speed 500 a
        // frame turns about 16.7 degrees.
        const float turned = std::remainder(yaw_of(rotor) - before, 360.0f);
        EXPECT_NEAR(std::abs(turned), phase.speed / 30, 0.05f) << "degrees in one frame";
    }
    EXPECT_FALSE(sound.enabled());
}

TEST_F(Animators, ARotorOutOfSpinDownModeTurnsAtItsOwnSpeeds) {
    Object& fan = world.create_object("Fan");
    auto& spin = fan.add_component<AutoRotater>();
    spin.yspeed = 90;
    // Thirty frames of 3 degrees make the quarter turn.
    run_seconds(1);
    EXPECT_NEAR(yaw_of(fan), 90, 0.5f);
    // Ten seconds in all, by which time the rotor of the previous test had stopped.
    run_seconds(9);
    EXPECT_EQ(spin.yspeed, 90) << "no wind-down";
}

TEST_F(Animators, TheSkyStandsStillThroughRainAndTurnsOnFromWhereItStopped) {
    auto sky = std::make_shared<Material>("Sky");
    // The event is static and may already have listeners, so the count is taken before the rotator
    // exists and compared with that at the end.
    const std::size_t listeners = StaticEventsHolder::RainStart.handler_count();
    auto& rotator = world.create_object("Sky").add_component<MaterialRotator>();
    rotator.targetMaterial = sky;
    run_seconds(2);
    EXPECT_NEAR(sky->get_float("_Rotation"), 1, 0.02f) << "half a degree a second";
    StaticEventsHolder::RainStart.raise(true);
    // These four seconds must add nothing, now or later. A rotation computed from total time would
    // jump to 4 degrees after the rain (8 s at 0.5 degrees a second) instead of going on from 1 to
    // 2.
    run_seconds(4);
    EXPECT_NEAR(sky->get_float("_Rotation"), 1, 0.02f);
    StaticEventsHolder::RainStart.raise(false);
    run_seconds(2);
    EXPECT_NEAR(sky->get_float("_Rotation"), 2, 0.02f);
    rotator.object().set_active(false);
    EXPECT_EQ(StaticEventsHolder::RainStart.handler_count(), listeners)
        << "it stops listening when switched off";
}

TEST_F(Animators, ATextureScrollsOneRepeatASecondByTimeNotFrames) {
    Object& route = world.create_object("Route");
    auto& line = route.add_component<LineRenderer>();
    line.set_material(std::make_shared<Material>("RouteLine"));
    route.add_component<Offset>();
    run_seconds(1);
    // The offset runs on past a whole repeat; it is not wrapped back to 0.
    EXPECT_NEAR(line.material()->main_texture_offset.x, -1, 1e-3f);
    // A fixed amount per frame would move the texture by only 1/30 here; scaling by frame time
    // moves it by 0.1.
    world.step(0.1);  // one frame three times as long
    EXPECT_NEAR(line.material()->main_texture_offset.x, -1.1f, 1e-3f);
    EXPECT_EQ(line.material()->main_texture_offset.y, 0);
}

TEST_F(Animators, TyresTurnEachPhysicsStepAndCopiesTakeTheWholeRotation) {
    Object& tyre = world.create_object("Tyre");
    tyre.add_component<TyreRotator>().RotateValue = 0.5f;
    Object& copy = world.create_object("Copy");
    copy.add_component<CopyXRotation>().sourceObject = tyre;
    // The yaw of 30 makes the tyre's rotation more than a pitch, so a copy of the X angle alone
    // would fail the last check.
    tyre.transform().set_euler_angles({0, 30, 0});
    world.step();
    // Taken after the first frame, so whatever that frame turned is left out of the count: 50
    // steps of 0.5 degrees then give 25.
    const float pitch = tyre.transform().local_euler_angles().x;
    run_seconds(1);  // fifty fixed steps of 0.02 s
    EXPECT_NEAR(tyre.transform().local_euler_angles().x - pitch, 25, 0.01f);
    world.step();
    const Quat a = copy.transform().rotation(), b = tyre.transform().rotation();
    // A quaternion and its negative describe the same rotation, so a dot product of 1 or -1 means
    // the two are equal.
    EXPECT_NEAR(std::abs(dot(a, b)), 1, 1e-4f);
}

TEST_F(Animators, TheTestingTriggerResetsItsChildOnlyOnce) {
    install_engine(world);
    Object& gate = world.create_object("Gate");
    auto& box = gate.add_component<BoxCollider>();
    box.set_trigger(true);
    box.set_size({4, 4, 4});
    Object& child = world.create_object("Child", &gate);
    auto& testing = gate.add_component<TestingPosition>();
    testing.CHILSDA = child;
    child.transform().set_local_position({3, 0, 0});
    Object& visitor = world.create_object("Visitor");
    // Kinematic, so the visitor stays where the test puts it instead of falling.
    visitor.add_component<Rigidbody>().set_kinematic(true);
    visitor.add_component<BoxCollider>().set_size({1, 1, 1});
    // Enters the 4-unit box around the origin for six frames, then leaves it for six at z = 50, so
    // the next call counts as a new entry.
    auto pass_through = [&] {
        visitor.transform().set_position({0, 0, 0});
        run_seconds(0.2);
        visitor.transform().set_position({0, 0, 50});
        run_seconds(0.2);
    };
    pass_through();
    EXPECT_TRUE(testing.Trigger);
    EXPECT_EQ(child.transform().local_position(), Vec3::zero());
    // Moved away again, because a second reset could not be seen with the child already at zero.
    child.transform().set_local_position({3, 0, 0});
    pass_through();
    EXPECT_EQ(child.transform().local_position(), (Vec3{3, 0, 0})) << "later entries do nothing";
}

TEST_F(Animators, SceneHelpersSwitchOnAndFindRenderers) {
    Object& shown = world.create_object("G");
    shown.set_active(false);
    {
        // G is assigned after the component is added, so the creation hook has to wait until the
        // scope closes. No frame is run before the check.
        World::BuildScope scope(world);
        world.create_object("StaticBTest").add_component<StaticBTest>().G = shown;
    }
    EXPECT_TRUE(shown.active_self()) << "at creation";

    Object& root = world.create_object("Root");
    Object& body = world.create_object("Body", &root);
    auto& mesh = body.add_component<MeshRenderer>();
    world.create_object("Wheel", &body).add_component<MeshRenderer>();
    auto& finder = root.add_component<Temporaryforfindingobjects>();
    // Seeded with the same renderer twice, so the search must leave one entry: neither the
    // duplicates nor the renderer on Wheel, one level further down, may remain.
    finder.objects.emplace_back(mesh);
    finder.objects.emplace_back(mesh);
    finder.findmeshrenderer();
    ASSERT_EQ(finder.objects.size(), 1u);
    EXPECT_EQ(finder.objects[0].get(), &mesh);
}

}  // namespace
}  // namespace tg
