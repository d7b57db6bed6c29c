#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/install.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "support/flat_ground.h"
#include "support/quiet_world.h"
#include "support/run_for.h"
#include "world/walkers.h"

namespace tg {
namespace {

// A world whose log is kept (for the checks) but not printed.
using test::QuietWorld;

class WalkerTest : public ::testing::Test {
  protected:
    WalkerTest() { install_engine(world); }

    Object& waypoint(Vec3 at, bool finish = false) {
        Object& w = world.create_object("Waypoint");
        w.transform().set_position(at);
        if (finish) {
            w.set_tag("Finish");
            auto& box = w.add_component<BoxCollider>();
            box.set_trigger(true);
            box.set_size({2, 2, 2});
        }
        return w;
    }

    // A walker at the origin facing +z, with a body that hears triggers.
    AIMovement& walker(Movement kind, std::vector<Object*> points) {
        World::BuildScope scope(world);
        Object& o = world.create_object("Walker");
        o.add_component<Rigidbody>().set_kinematic(true);
        o.add_component<CapsuleCollider>().set_radius(0.3f);
        animator = &o.add_component<Animator>();
        auto& m = o.add_component<AIMovement>();
        m.MainMovingObject = &o;
        m.movementType = kind;
        m.animator = animator;
        m.Runningspeed = 8;
        for (Object* p : points) m.waypoints.emplace_back(p);
        return m;
    }
    void run_seconds(double s) { test::run_for(world, s); }

    QuietWorld world;
    Animator* animator = nullptr;
};

TEST_F(WalkerTest, StandingKindsTurnToTheirFirstWaypointButNeverMove) {
    const std::pair<Movement, const char*> kinds[] = {
        {Movement::Idle, "Idle"},       {Movement::Talking, "Talking"},
        {Movement::Sitting, "Sitting"}, {Movement::SittingIdle, "SittingIdle"},
        {Movement::Drum, "Drummer"},    {Movement::Dance, "Dance"},
    };
    for (auto [kind, trigger] : kinds) {
        SCOPED_TRACE(trigger);
        AIMovement& m = walker(kind, {&waypoint({10, 0, 0}), &waypoint({0, 0, 10})});
        run_seconds(1);
        EXPECT_EQ(animator->trigger_history(), std::deque<std::string>{trigger});
        EXPECT_TRUE(m.StopMovement);
        EXPECT_EQ(m.speed, 0);
        EXPECT_EQ(m.transform().position(), Vec3{});
        EXPECT_NEAR(m.transform().forward().x, 1.0f, 1e-4f);  // faces waypoint 0
        EXPECT_FLOAT_EQ(m.rotationSpeed, 680);
        world.destroy(m.object());
        world.step();
    }
}

TEST_F(WalkerTest, WalkersAndRunnersGoAtTheirSpeeds) {
    struct Case {
        Movement kind;
        const char* trigger;
        float metres_per_second;
    } cases[] = {{Movement::Walking, "Walk", 5}, {Movement::Running, "Running", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // One waypoint: no turn at all, straight ahead.
        AIMovement& m = walker(c.kind, {&waypoint({10, 0, 0})});
        run_seconds(1);
        const float z1 = m.transform().position().z;
        run_seconds(1);
        EXPECT_EQ(animator->last_trigger(), c.trigger);
        EXPECT_NEAR(m.transform().position().z - z1, c.metres_per_second, 0.2f);
        EXPECT_NEAR(m.transform().position().x, 0, 1e-4f);
        world.destroy(m.object());
        world.step();
    }
}

TEST_F(WalkerTest, FinishAtTheLastWaypointSendsAWalkerBackToTheFirst) {
    Object& first = waypoint({-40, 0, 0});
    Object& last = waypoint({0, 0, 12}, true);
    AIMovement& m = walker(Movement::Walking, {&first, &last});
    run_seconds(0.5f);  // turned towards waypoint 0
    EXPECT_EQ(m.currentWaypoint, 0);
    m.currentWaypoint = 1;
    m.StartMovement();  // look at the last waypoint and walk into its trigger
    run_seconds(2.5f);
    EXPECT_EQ(m.currentWaypoint, 0);
    EXPECT_NEAR(m.transform().forward().x, -1.0f, 0.05f);  // heading back for the first
}

TEST_F(WalkerTest, AScriptedMoverStopsAtItsLastWaypoint) {
    Object& a = waypoint({0, 0, 0}, true);
    Object& b = waypoint({0, 0, 10}, true);
    Object& o = world.create_object("Barge");
    ObjectMovementScript* script = nullptr;
    {
        World::BuildScope scope(world);
        o.transform().set_position({5, 0, -5});
        o.add_component<Rigidbody>().set_kinematic(true);
        o.add_component<SphereCollider>().set_radius(0.5f);
        script = &o.add_component<ObjectMovementScript>();
        script->waypoints = {&a, &b};
    }
    ObjectMovementScript& mover = *script;
    world.step();
    EXPECT_EQ(o.transform().position(), (Vec3{0, 0, 0}));  // jumped to waypoint 0
    run_seconds(4);
    EXPECT_EQ(mover.targetIndex, 1);
    EXPECT_NEAR(o.transform().position().z, 10, 1e-4f);
    run_seconds(2);  // still inside the last trigger: it stays
    EXPECT_EQ(mover.targetIndex, 1);
    EXPECT_NEAR(o.transform().position().z, 10, 1e-4f);
}

TEST_F(WalkerTest, AutonomousDriverBrakesForOneFrameAtEachWaypoint) {
    world.create_object("Ground").add_component<MeshCollider>().set_mesh(test::flat_ground(100));
    Object& wp0 = waypoint({5, 0, 10});
    Object& wp1 = waypoint({-20, 0, 10});
    Object& car = world.create_object("Car");
    auto& controller = car.add_component<VehicleController>();
    auto& driver = car.add_component<AutonomousDriver>();
    driver.waypoints = {&wp0, &wp1};
    world.step();
    EXPECT_FALSE(controller.player_input);  // the driver's inputs, not the player's
    EXPECT_NEAR(controller.steering(), 5 / std::sqrt(125.0f), 0.02f);
    EXPECT_EQ(controller.throttle(), 1);
    EXPECT_EQ(controller.brake(), 0);

    car.transform().set_position({5, 0, 8.5f});  // inside the stop distance
    world.step();
    EXPECT_EQ(controller.throttle(), 0);
    EXPECT_EQ(controller.brake(), 1);
    EXPECT_EQ(driver.currentWP, 1);
    world.step();
    EXPECT_EQ(controller.throttle(), 1);
    EXPECT_EQ(controller.brake(), 0);
    EXPECT_LT(controller.steering(), -0.9f);  // the next one is hard left

    car.transform().set_position({-20, 0, 11});
    world.run_frames(5);
    EXPECT_EQ(driver.currentWP, 2);
    EXPECT_EQ(controller.brake(), 1);  // braking for good
    EXPECT_EQ(controller.throttle(), 0);
}

// ---- the walk cycle ---------------------------------------------------------------------------

// A figure walking straight ahead at 1.5 m/s (moved by physics steps, as walkers are), its body
// shown with posed models, at 60 frames a second so that some frames see no step at all.
class WalkCycleTest : public ::testing::Test {
  protected:
    WalkCycleTest() {
        install_engine(world);
        world.device().set_target_frame_rate(60);
        figure = &world.create_object("Figure");
        body = &figure->add_component<SkinnedMeshRenderer>();
        body->set_model("pedestrian", Bounds{{0, 0.9f, 0}, {0.35f, 0.9f, 0.35f}});
        walk = &figure->add_component<WalkCycle>();
        walk->step_models = {"step0", "step1", "step2", "step3"};
        walk->step_length = 0.3f;
        walk->bodies = {Ref<MeshRenderer>(*body)};
        mover = &figure->add_component<AIMovement>();
        mover->MainMovingObject = figure;
        mover->movementType = Movement::Walking;
        mover->speed = 1.5f;
    }

    // The poses shown over `seconds`, one entry per change.
    std::vector<std::string> poses_over(double seconds) {
        std::vector<std::string> seen{body->model()};
        const auto frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) {
            world.step();
            if (body->model() != seen.back()) seen.push_back(body->model());
        }
        return seen;
    }

    QuietWorld world;
    Object* figure = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    WalkCycle* walk = nullptr;
    AIMovement* mover = nullptr;
};

TEST_F(WalkCycleTest, StepsThroughThePosesInOrderAtThePaceOfTheGroundAndStandsWhenStopped) {
    // 1.2 s at 1.5 m/s: 1.8 m, six poses of 0.3 m, never the standing one on the way.
    const std::vector<std::string> walking = poses_over(1.2);
    const std::vector<std::string> expected = {"pedestrian", "step0", "step1", "step2",
                                               "step3",      "step0", "step1"};
    EXPECT_EQ(walking, expected);

    mover->StopMovement = true;
    poses_over(0.5);
    EXPECT_EQ(body->model(), "pedestrian") << "stands once it has stopped";
}

TEST_F(WalkCycleTest, ASmallerFigureTakesShorterSteps) {
    figure->transform().set_local_scale({0.6f, 0.6f, 0.6f});
    // 0.3 m x 0.6 = 0.18 m a pose: 1.8 m is ten poses, two and a half cycles.
    const std::vector<std::string> walking = poses_over(1.2);
    EXPECT_GE(walking.size(), 10u);
    EXPECT_LE(walking.size(), 12u);
}

}  // namespace
}  // namespace tg
