/*
 * Drives PhysicsWorld directly through body ids, without objects or components, and checks what
 * its events, queries and poses say. Bodies come from a BodyDesc put together by the small
 * helpers; a test then steps the world, at 0.02 s a step, and reads the result. take_events()
 * hands over what has gathered since the last call, so tests that care about order or timing take
 * the events after every step. A refused body shows as kNoBody, with the reason in last_error().
 * The last part runs one crowded scene twice and compares the outcome bit by bit.
 */
#include "engine/physics/physics_world.h"
#include <ostream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tg::phys {
namespace {

// Takes half extents: {0.5, 0.5, 0.5} is a 1 m cube.
Collider box(Vec3 half) {
    return Collider::box(half);
}
Collider sphere(float r) {
    return Collider::sphere(r);
}

BodyDesc body(Collider c, Motion motion, Vec3 at, int layer = 0) {
    BodyDesc d;
    d.colliders = {c};
    d.motion = motion;
    d.pose.position = at;
    d.layer = layer;
    return d;
}

BodyDesc trigger_box(Vec3 at, Vec3 half, Quat rotation = {}, int layer = 0) {
    BodyDesc d = body(box(half), Motion::Static, at, layer);
    d.trigger = true;
    d.pose.rotation = rotation;
    return d;
}

class PhysicsWorldTest : public ::testing::Test {
  protected:
    PhysicsWorldTest() {
        // Reaches half a metre each way from y = -0.5, so its top face is y = 0. Added first, it
        // also leads results sorted by id.
        ground = world.add_body(body(box({50, 0.5f, 50}), Motion::Static, {0, -0.5f, 0}));
    }

    // Steps while moving a kinematic body along x, recording every event.
    std::vector<TriggerEvent> sweep(BodyId mover, Vec3 from, float dx, int steps) {
        std::vector<TriggerEvent> events;
        // Goes up to and including steps, so 60 steps of 0.1 from x = -3 visit 61 places and end
        // at x = 3.
        for (int i = 0; i <= steps; ++i) {
            // Computed from the start every time and not added up, so rounding errors do not pile
            // up over the sweep.
            world.move_kinematic(mover, {from + Vec3{dx * static_cast<float>(i), 0, 0}, {}});
            world.step();
            for (auto& e : world.take_events().triggers) events.push_back(e);
        }
        return events;
    }

    static int count(const std::vector<TriggerEvent>& events, TriggerPhase phase) {
        int n = 0;
        for (auto& e : events) n += e.phase == phase;
        return n;
    }

    PhysicsWorld world;
    BodyId ground = kNoBody;
};

TEST_F(PhysicsWorldTest, TriggerReportsEnterOnceStayEveryStepExitOnce) {
    BodyId zone = world.add_body(trigger_box({0, 1, 0}, {1, 1, 1}));
    BodyId ball = world.add_body(body(sphere(0.25f), Motion::Kinematic, {-3, 1, 0}));
    std::vector<TriggerEvent> events = sweep(ball, {-3, 1, 0}, 0.1f, 60);

    // ASSERT and not EXPECT: with one enter and one exit the vector is not empty, which front()
    // and back() below rely on.
    ASSERT_EQ(count(events, TriggerPhase::Enter), 1);
    ASSERT_EQ(count(events, TriggerPhase::Exit), 1);
    // Enter, then a stay on every step up to the exit, all naming the ball as the other.
    ASSERT_EQ(events.front(), (TriggerEvent{TriggerPhase::Enter, zone, ball}));
    ASSERT_EQ(events.back(), (TriggerEvent{TriggerPhase::Exit, zone, ball}));
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i], (TriggerEvent{TriggerPhase::Stay, zone, ball}));
    }
    // The ball overlaps while |x| < 1.25: about 25 steps of 0.1 m.
    EXPECT_NEAR(count(events, TriggerPhase::Stay), 25, 2);
}

TEST_F(PhysicsWorldTest, TriggerUsesTheExactShapeNotItsBounds) {
    // A box turned 45 degrees: its bounds reach x = 1.41 but its sides pass x = 1.0 at z = 0.4.
    world.add_body(trigger_box({0, 1, 0}, {0.5f, 1, 0.5f}, Quat::euler(0, 45, 0)));
    BodyId ball = world.add_body(body(sphere(0.1f), Motion::Kinematic, {-2, 1, 0.9f}));
    EXPECT_TRUE(sweep(ball, {-2, 1, 0.9f}, 0.1f, 40).empty());
}

TEST_F(PhysicsWorldTest, BodyAsleepInsideATriggerKeepsStaying) {
    BodyId zone = world.add_body(trigger_box({0, 1, 0}, {2, 2, 2}));
    BodyId crate = world.add_body(body(box({0.3f, 0.3f, 0.3f}), Motion::Dynamic, {0, 2, 0}));
    int stays_late = 0;
    for (int i = 0; i < 400; ++i) {
        world.step();
        for (auto& e : world.take_events().triggers) {
            EXPECT_NE(e.phase, TriggerPhase::Exit);
            if (i >= 300 && e.phase == TriggerPhase::Stay && e.trigger == zone && e.other == crate)
                ++stays_late;
        }
    }
    // One stay for each of the steps 300 to 399, when the crate has long come to rest: a body that
    // no longer moves must still be reported.
    EXPECT_EQ(stays_late, 100);
}

TEST_F(PhysicsWorldTest, RemovingOrDisablingABodyInsideATriggerEmitsExitAtOnce) {
    BodyId zone = world.add_body(trigger_box({0, 1, 0}, {1, 1, 1}));
    BodyId a = world.add_body(body(sphere(0.2f), Motion::Kinematic, {0, 1, 0}));
    BodyId b = world.add_body(body(sphere(0.2f), Motion::Kinematic, {0.3f, 1, 0}));
    world.step();
    // Throws away the enters, since taking events empties the queue; what is taken next can only
    // stem from the two calls below.
    world.take_events();

    ASSERT_TRUE(world.set_enabled(a, false));
    ASSERT_TRUE(world.remove_body(b));
    // No step has run since, so the calls themselves queued the exits, in the order of the calls.
    std::vector<TriggerEvent> expected{{TriggerPhase::Exit, zone, a},
                                       {TriggerPhase::Exit, zone, b}};
    EXPECT_EQ(world.take_events().triggers, expected);

    world.step();
    EXPECT_TRUE(world.take_events().triggers.empty());
    ASSERT_TRUE(world.set_enabled(a, true));
    world.step();
    auto again = world.take_events().triggers;
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front(), (TriggerEvent{TriggerPhase::Enter, zone, a}));
}

struct LayerCase {
    int trigger_layer;
    int mover_layer;
    bool collide;
    // GoogleTest finds this by its name and prints a failing case as "2/3 apart" instead of as raw
    // bytes.
    friend void PrintTo(const LayerCase& c, std::ostream* os) {
        *os << c.trigger_layer << "/" << c.mover_layer << (c.collide ? " collide" : " apart");
    }
};

class TriggerLayerTest : public PhysicsWorldTest,
                         public ::testing::WithParamInterface<LayerCase> {};

TEST_P(TriggerLayerTest, LayerMatrixDecidesWhetherTriggersHearOfABody) {
    LayerCase c = GetParam();
    world.set_layers_collide(c.trigger_layer, c.mover_layer, c.collide);
    world.add_body(trigger_box({0, 1, 0}, {1, 1, 1}, {}, c.trigger_layer));
    BodyDesc d = body(sphere(0.25f), Motion::Kinematic, {-3, 1, 0}, c.mover_layer);
    BodyId ball = world.add_body(d);
    auto events = sweep(ball, {-3, 1, 0}, 0.1f, 60);
    EXPECT_EQ(count(events, TriggerPhase::Enter), c.collide ? 1 : 0);
    EXPECT_EQ(count(events, TriggerPhase::Exit), c.collide ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Layers, TriggerLayerTest,
                         ::testing::Values(LayerCase{2, 3, true}, LayerCase{2, 3, false},
                                           LayerCase{8, 8, false}, LayerCase{31, 8, true},
                                           LayerCase{31, 0, false}),
                         [](const ::testing::TestParamInfo<LayerCase>& info) {
                             // The pair 2 and 3 is listed twice, so the suffix is needed to keep
                             // the names unique: "trigger2_mover3_colliding" and
                             // "trigger2_mover3_apart".
                             const LayerCase& c = info.param;
                             return "trigger" + std::to_string(c.trigger_layer) + "_mover" +
                                    std::to_string(c.mover_layer) +
                                    (c.collide ? "_colliding" : "_apart");
                         });

TEST_F(PhysicsWorldTest, LayerMatrixChangedAtRunTimeLetsABodyFallThrough) {
    BodyId crate = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Dynamic, {0, 0.6f, 0}, 5));
    for (int i = 0; i < 50; ++i) world.step();
    EXPECT_NEAR(world.pose(crate).position.y, 0.5f, 0.05f);
    // The crate already rests on the ground here, so the change has to end a contact that exists
    // and not only stop new ones.
    world.set_layers_collide(0, 5, false);
    EXPECT_FALSE(world.layers_collide(5, 0));
    for (int i = 0; i < 50; ++i) world.step();
    // The ground box ends at y = -1, so below -2 the crate has passed right through it.
    EXPECT_LT(world.pose(crate).position.y, -2.0f);
}

TEST_F(PhysicsWorldTest, SolidContactReportsCollisionEnterOnceWhileResting) {
    BodyId crate = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Dynamic, {0, 3, 0}));
    std::vector<CollisionEvent> hits;
    for (int i = 0; i < 300; ++i) {
        world.step();
        for (auto& e : world.take_events().collisions) hits.push_back(e);
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].a, ground);
    EXPECT_EQ(hits[0].b, crate);
    EXPECT_GT(hits[0].relative_velocity.y, 5.0f);  // ground minus a crate falling at ~7 m/s
}

TEST_F(PhysicsWorldTest, KinematicSwitchFreezesAndReleasesABody) {
    BodyId crate = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Dynamic, {0, 10, 0}));
    for (int i = 0; i < 20; ++i) world.step();
    ASSERT_TRUE(world.set_kinematic(crate, true));
    Vec3 frozen = world.pose(crate).position;
    for (int i = 0; i < 50; ++i) world.step();
    EXPECT_EQ(world.pose(crate).position, frozen);
    EXPECT_EQ(world.velocity(crate), Vec3{});

    // The switch to kinematic cleared the velocity, so the fall starts again from rest and not at
    // the old speed.
    ASSERT_TRUE(world.set_kinematic(crate, false));
    for (int i = 0; i < 30; ++i) world.step();  // 0.6 s of free fall: 1.8 m, 5.9 m/s
    EXPECT_LT(world.pose(crate).position.y, frozen.y - 1.5f);
    EXPECT_LT(world.velocity(crate).y, -5.0f);

    EXPECT_FALSE(world.set_kinematic(ground, true));
    EXPECT_NE(world.last_error().find("static"), std::string::npos);
}

TEST_F(PhysicsWorldTest, KinematicBodyPushesDynamicOnesButNotStaticOnes) {
    BodyId wall = world.add_body(body(box({0.5f, 1, 2}), Motion::Static, {3, 1, 0}));
    BodyId crate = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Dynamic, {0, 0.5f, 0}));
    BodyId pusher = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Kinematic, {-2, 0.5f, 0}));
    for (int i = 0; i < 100; ++i) {
        // Advances 0.05 m a step: the faces meet at i = 20, when the pusher's centre is at x = -1,
        // and from there the crate is driven towards the wall.
        world.move_kinematic(pusher, {{-2 + 0.05f * i, 0.5f, 0}, {}});
        world.step();
    }
    EXPECT_GT(world.pose(crate).position.x, 1.5f);
    EXPECT_EQ(world.pose(wall).position, (Vec3{3, 1, 0}));
}

TEST_F(PhysicsWorldTest, LinearDragIsARatePerSecond) {
    BodyDesc d = body(sphere(0.5f), Motion::Dynamic, {0, 100, 0});
    d.linear_drag = 2.0f;
    BodyId ball = world.add_body(d);
    world.set_velocity(ball, {10, 0, 0});
    for (int i = 0; i < 50; ++i) world.step();
    // After one second 10 * exp(-2) = 1.353 is left. Scaling by 1 - 2 * 0.02 on each step would
    // leave 1.299, outside the tolerance, so the decay has to be exponential.
    EXPECT_NEAR(world.velocity(ball).x, 10 * std::exp(-2.0f), 0.02f);
    EXPECT_FLOAT_EQ(world.linear_drag(ball), 2.0f);
}

TEST_F(PhysicsWorldTest, SphereOverlapFindsShapesByTheirRealExtentInIdOrder) {
    BodyId near_trigger = world.add_body(trigger_box({1, 1, 0}, {0.5f, 0.5f, 0.5f}, {}, 4));
    BodyId far_box = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Static, {6, 1, 0}));
    BodyId near_box = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Static, {-1, 1, 0}));
    // Its bounds reach into the sphere, its sides do not.
    BodyId turned =
        world.add_body(trigger_box({2.1f, 1, 2.1f}, {0.5f, 0.5f, 0.5f}, Quat::euler(0, 45, 0)));
    (void)far_box;
    (void)turned;
    // The turned box shows a flat side to this centre, 2.97 - 0.5 = 2.47 m away and beyond the
    // radius of 2. The nearest corner of its bounds is at 1.39 in both x and z, 1.97 m away, and
    // would count.
    Vec3 c{0, 1, 0};
    // Sorted by id, which here is the order of adding, and not by distance.
    EXPECT_EQ(world.overlap_sphere(c, 2.0f), (std::vector<BodyId>{ground, near_trigger, near_box}));
    EXPECT_EQ(world.overlap_sphere(c, 2.0f, kAllLayers, false),
              (std::vector<BodyId>{ground, near_box}));
    EXPECT_EQ(world.overlap_sphere(c, 2.0f, 1u << 4), (std::vector<BodyId>{near_trigger}));
    EXPECT_TRUE(world.overlap_sphere(c, 0.0f).empty());
}

TEST_F(PhysicsWorldTest, RaycastHitsTheNearestSolidOnTheMask) {
    world.add_body(trigger_box({0, 1, 2}, {0.5f, 0.5f, 0.5f}));
    BodyId wall = world.add_body(body(box({0.5f, 1, 1}), Motion::Static, {0, 1, 5}, 3));
    // Takes two end points, not a direction. The trigger at z = 1.5 to 2.5 is in the way and is
    // passed; the wall's near face is at z = 4.
    auto hit = world.raycast({0, 1, 0}, {0, 1, 20});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, wall);
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    // With layer 3 masked out the trigger is all that is left on the ray, and it still does not
    // count.
    EXPECT_FALSE(world.raycast({0, 1, 0}, {0, 1, 20}, ~(1u << 3)));
}

// Plane ground: bodies rest on it and rays meet it exactly, however far from the origin.
TEST(PhysicsPlaneGround, HoldsBodiesAndAnswersRaysFarOut) {
    PhysicsWorld world;
    BodyId plane = world.add_body(body(Collider::plane(), Motion::Static, {0, 2, 0}));
    ASSERT_NE(plane, kNoBody);
    BodyId crate = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Dynamic, {3000, 4, -2500}));
    for (int i = 0; i < 150; ++i) world.step();
    EXPECT_NEAR(world.pose(crate).position.y, 2.5f, 0.02f);
    for (Vec3 at : {Vec3{0, 10, 0}, Vec3{-4000, 10, 3500}}) {
        auto hit = world.raycast(at, at - Vec3{0, 20, 0});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->body, plane);
        EXPECT_NEAR(hit->distance, 8.0f, 1e-3f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
    }
    // A plane has to be static; asked for as a dynamic body it gets no id.
    EXPECT_EQ(world.add_body(body(Collider::plane(), Motion::Dynamic, {})), kNoBody);
    EXPECT_NE(world.last_error().find("plane"), std::string::npos);
}

TEST_F(PhysicsWorldTest, BadInputIsRefusedWithAMessage) {
    BodyDesc no_size = body(box({0, 1, 1}), Motion::Static, {});
    BodyDesc no_mass = body(sphere(1), Motion::Dynamic, {});
    no_mass.mass = 0;
    BodyDesc bad_layer = body(sphere(1), Motion::Static, {}, 32);
    for (const BodyDesc& d : {no_size, no_mass, bad_layer}) {
        EXPECT_EQ(world.add_body(d), kNoBody);
        EXPECT_FALSE(world.last_error().empty());
    }
    EXPECT_FALSE(world.set_pose(ground, {{NAN, 0, 0}, {}}));
    EXPECT_FALSE(world.remove_body(12345));
    EXPECT_FALSE(world.set_linear_drag(ground, -1));
    // The refused calls must have left the ground as it was; a NaN taken into the pose would fail
    // this.
    EXPECT_EQ(world.pose(ground).position, (Vec3{0, -0.5f, 0}));
}

TEST_F(PhysicsWorldTest, JointHoldsUntilEitherBodyIsDisabled) {
    BodyId a = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Kinematic, {0, 5, 0}));
    BodyId b = world.add_body(body(box({0.5f, 0.5f, 0.5f}), Motion::Dynamic, {0, 3.5f, 0}));
    // Both anchors meet at y = 4.25 (5 - 0.75 and 3.5 + 0.75), so the joint starts without error
    // and has nothing to pull together.
    JointId joint = world.add_ball_joint(a, {0, -0.75f, 0}, b, {0, 0.75f, 0}, 20);
    ASSERT_NE(joint, kNoJoint);
    for (int i = 0; i < 100; ++i) world.step();
    EXPECT_LT(*world.joint_error(joint), 0.01f);
    EXPECT_NEAR(world.pose(b).position.y, 3.5f, 0.02f);
    world.set_enabled(a, false);
    for (int i = 0; i < 50; ++i) world.step();
    // Without its holder b falls and comes to rest with its centre at 0.5; still held it would be
    // at 3.5.
    EXPECT_LT(world.pose(b).position.y, 1.0f);
    // Removing a body takes its joints along, so the joint's id must no longer be known.
    world.remove_body(a);
    EXPECT_FALSE(world.has_joint(joint));
}

// Everything the world reports after a busy scene, as raw bits.
std::vector<float> run_scene() {
    PhysicsWorld w;
    w.add_body(body(box({50, 0.5f, 50}), Motion::Static, {0, -0.5f, 0}));
    w.add_body(trigger_box({0, 1, 0}, {2, 1, 2}));
    std::vector<BodyId> crates;
    for (int i = 0; i < 12; ++i) {
        BodyDesc d = body(box({0.4f, 0.4f, 0.4f}), Motion::Dynamic,
                          {0.3f * (i % 3), 1.0f + i, 0.2f * (i % 2)});
        d.pose.rotation = Quat::euler(0, 10.0f * i, 5.0f * i);
        crates.push_back(w.add_body(d));
    }
    BodyId pusher = w.add_body(body(sphere(0.6f), Motion::Kinematic, {-4, 0.6f, 0}));
    std::vector<float> out;
    for (int s = 0; s < 300; ++s) {
        w.move_kinematic(pusher, {{-4 + 0.03f * s, 0.6f, 0}, {}});
        w.step();
        StepEvents e = w.take_events();
        // Packs both counts into one number: 13 trigger events and 2 collisions give 13002. Whole
        // numbers of this size are exact in a float.
        out.push_back(static_cast<float>(e.triggers.size() * 1000 + e.collisions.size()));
    }
    for (BodyId id : crates) {
        Pose p = w.pose(id);
        Vec3 v = w.velocity(id);
        for (float f : {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.y,
                        p.rotation.z, p.rotation.w, v.x, v.y, v.z})
            out.push_back(f);
    }
    return out;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsAreBitwiseEqual) {
    std::vector<float> first = run_scene();
    std::vector<float> second = run_scene();
    // Checked first, because memcmp reads as many bytes from second as first holds.
    ASSERT_EQ(first.size(), second.size());
    // Compares bits and not values: 0.0 and -0.0 are equal to == but differ here.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace tg::phys
