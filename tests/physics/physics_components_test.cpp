/*
 * Runs the collider and rigid body components inside a whole World and checks what game code would
 * see: callbacks, transforms, body counts and log messages. A typical test builds objects,
 * advances physics with fixed_steps, and then reads the strings that ContactLog components have
 * written into zone_log, mover_log or a journal of the test's own. Entries pile up for the whole
 * test, so the expected counts are running totals and not counts since the last check. Overlaps
 * are found at physics steps, while exits caused by switching something off are heard without one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/install.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "support/flat_ground.h"

namespace tg {
namespace {

// Writes every physics callback it gets as "what:other object (layer tag)".
class ContactLog : public Component {
  public:
    explicit ContactLog(std::vector<std::string>& journal) : journal_(journal) {}
    void on_trigger_enter(Collider& c) override { note("enter", c.object()); }
    void on_trigger_stay(Collider& c) override { note("stay", c.object()); }
    void on_trigger_exit(Collider& c) override { note("exit", c.object()); }
    void on_collision_enter(const Collision& c) override {
        note("hit", *c.game_object);
        // Overwritten by each hit, so it holds the latest one only, measured from this object's
        // side: a crate landing on the ground sees a positive y.
        last_impact = c.relative_velocity;
    }
    Vec3 last_impact;

  private:
    // Layer and tag are read at the moment of the callback. A truck on layer 8 tagged "Player"
    // gives "enter:Truck (8 Player)", the exact text the tests compare.
    void note(const char* what, const Object& o) {
        journal_.push_back(std::string(what) + ":" + o.name() + " (" + std::to_string(o.layer()) +
                           " " + o.tag() + ")");
    }
    std::vector<std::string>& journal_;
};

int count(const std::vector<std::string>& journal, const std::string& entry) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

class PhysicsComponents : public ::testing::Test {
  protected:
    PhysicsComponents() { install_engine(world); }

    Object& ground() {
        Object& g = world.create_object("Ground");
        g.add_component<MeshCollider>().set_mesh(test::flat_ground(100));
        return g;
    }

    // A static trigger zone: a 4 m box at the origin on layer 3, tagged "Zone".
    Object& zone() {
        Object& z = world.create_object("Zone");
        z.set_layer(3);
        z.set_tag("Zone");
        auto& box = z.add_component<BoxCollider>();
        box.set_size({4, 4, 4});
        box.set_trigger(true);
        z.add_component<ContactLog>(zone_log);
        return z;
    }

    // A kinematic 1 m box on layer 8, tagged "Player", that the test moves by its transform.
    Object& mover(Vec3 at) {
        Object& m = world.create_object("Truck");
        m.set_layer(8);
        m.set_tag("Player");
        m.transform().set_position(at);
        m.add_component<BoxCollider>();
        m.add_component<Rigidbody>().set_kinematic(true);
        m.add_component<ContactLog>(mover_log);
        return m;
    }

    PhysicsSystem& physics() { return PhysicsSystem::of(world); }
    // Counts physics steps and not calls to world.step(), because a call can pass without a
    // physics step. At time scale zero the count stands still and this loop would not end, so the
    // test for that case calls world.step() itself.
    void fixed_steps(int n) {
        std::uint64_t until = physics().step_count() + n;
        while (physics().step_count() < until) world.step();
    }

    std::vector<std::string> zone_log, mover_log;
    World world;  // after the logs: its teardown may still report
};

TEST_F(PhysicsComponents, TriggerEntersOnceStaysEveryStepAndExitsOnceReportingLayerAndTag) {
    zone();
    Object& truck = mover({-10, 0, 0});
    fixed_steps(2);
    EXPECT_TRUE(zone_log.empty());

    truck.transform().set_position({0, 0, 0});
    // The first of the five steps yields both the enter and a stay, hence five stays and not four.
    fixed_steps(5);
    EXPECT_EQ(count(zone_log, "enter:Truck (8 Player)"), 1);
    // A kinematic body is at its new place at the end of the step that moves it there.
    EXPECT_EQ(count(zone_log, "stay:Truck (8 Player)"), 5);
    EXPECT_EQ(count(mover_log, "enter:Zone (3 Zone)"), 1);
    EXPECT_EQ(zone_log.front(), "enter:Truck (8 Player)");

    truck.transform().set_position({10, 0, 0});
    fixed_steps(3);
    EXPECT_EQ(count(zone_log, "exit:Truck (8 Player)"), 1);
    EXPECT_EQ(count(mover_log, "exit:Zone (3 Zone)"), 1);
    EXPECT_EQ(count(zone_log, "enter:Truck (8 Player)"), 1);
}

TEST_F(PhysicsComponents, NothingHappensAtTimeScaleZero) {
    zone();
    Object& truck = mover({0, 0, 0});
    world.time().set_time_scale(0);
    std::uint64_t steps = physics().step_count();
    for (int i = 0; i < 30; ++i) world.step();
    EXPECT_EQ(physics().step_count(), steps);
    EXPECT_TRUE(zone_log.empty());
    // Moved out while time stands still. When time runs again the first step sees only the new
    // place, so the earlier overlap leaves no enter and no exit.
    truck.transform().set_position({10, 0, 0});
    for (int i = 0; i < 30; ++i) world.step();
    EXPECT_TRUE(zone_log.empty());
    world.time().set_time_scale(1);
    fixed_steps(1);
    EXPECT_TRUE(zone_log.empty()) << "it never was inside at a step";
}

// Every way a body can leave ends its pairs: the other side hears exit once, and comes back
// in with a fresh enter.
TEST_F(PhysicsComponents, DisablingDeactivatingAndDestroyingInsideATriggerExitOnce) {
    zone();
    Object& truck = mover({0, 0, 0});
    fixed_steps(2);
    ASSERT_EQ(count(zone_log, "enter:Truck (8 Player)"), 1);

    // No step runs between the call and the check, so the exit has to come from set_enabled
    // itself.
    truck.get_component<BoxCollider>()->set_enabled(false);
    EXPECT_EQ(count(zone_log, "exit:Truck (8 Player)"), 1) << "heard at once";
    truck.get_component<BoxCollider>()->set_enabled(true);
    fixed_steps(2);
    EXPECT_EQ(count(zone_log, "enter:Truck (8 Player)"), 2);

    truck.set_active(false);
    EXPECT_EQ(count(zone_log, "exit:Truck (8 Player)"), 2);
    fixed_steps(2);
    truck.set_active(true);
    fixed_steps(2);
    EXPECT_EQ(count(zone_log, "enter:Truck (8 Player)"), 3);

    // The box collider itself stays enabled here. It must go out with its rigid body and not turn
    // into a static body in the zone, which would log a fourth enter.
    truck.get_component<Rigidbody>()->set_enabled(false);
    EXPECT_EQ(count(zone_log, "exit:Truck (8 Player)"), 3);
    fixed_steps(2);
    EXPECT_EQ(count(zone_log, "enter:Truck (8 Player)"), 3)
        << "a collider of a disabled rigid body is out";
    // Puts the truck back in the zone, so that destroying it has a pair to end: the fourth exit.
    truck.get_component<Rigidbody>()->set_enabled(true);
    fixed_steps(2);

    std::size_t before = physics().body_count();
    world.destroy(truck);
    world.step();
    EXPECT_EQ(count(zone_log, "exit:Truck (8 Player)"), 4);
    EXPECT_EQ(physics().body_count(), before - 1);
    fixed_steps(3);
    EXPECT_EQ(count(zone_log, "exit:Truck (8 Player)"), 4);
    // Differs from a truck that drives out, where both sides log an exit: after all four ways of
    // leaving, the truck's own log is still without one.
    EXPECT_EQ(count(mover_log, "exit:Zone (3 Zone)"), 0) << "the side that leaves hears nothing";
}

TEST_F(PhysicsComponents, SceneLoadTakesEveryBodyAway) {
    world.scenes().add(0, "A", [this](World&) {
        zone();
        mover({0, 0, 0});
    });
    world.scenes().add(1, "B", [](World&) {});
    world.load_scene_now(0);
    fixed_steps(2);
    EXPECT_EQ(physics().body_count(), 2u);
    world.scenes().load(1);
    // load() is given one world step to take effect, unlike load_scene_now() above, and the count
    // is read right after it.
    world.step();
    EXPECT_EQ(physics().body_count(), 0u);
    fixed_steps(2);
}

TEST_F(PhysicsComponents, KinematicBodyFreezesAndResumes) {
    ground();
    Object& box = world.create_object("Box");
    box.transform().set_position({0, 10, 0});
    box.add_component<BoxCollider>();
    auto& body = box.add_component<Rigidbody>();
    // Ten steps of free fall give the box some speed, so the zero velocity checked later shows
    // that the switch clears it.
    fixed_steps(10);
    float falling = box.transform().position().y;
    EXPECT_LT(falling, 10);

    body.set_kinematic(true);
    fixed_steps(20);
    EXPECT_FLOAT_EQ(box.transform().position().y, falling);
    EXPECT_EQ(body.velocity(), Vec3{});

    body.set_kinematic(false);
    fixed_steps(10);
    EXPECT_LT(box.transform().position().y, falling - 0.1f);
}

TEST_F(PhysicsComponents, CollisionEnterReportsTheOtherObjectAndImpactSpeed) {
    std::vector<std::string> ground_log;
    Object& g = ground();
    g.set_layer(4);
    g.add_component<ContactLog>(ground_log);
    Object& box = world.create_object("Crate");
    box.transform().set_position({0, 5.5f, 0});
    box.add_component<BoxCollider>();
    box.add_component<Rigidbody>().set_mass(50);
    auto& crate_log = box.add_component<ContactLog>(mover_log);
    // Long enough to fall and come to rest, so the checks below also show that lying on the ground
    // logs no second hit.
    fixed_steps(100);
    EXPECT_EQ(mover_log, std::vector<std::string>{"hit:Ground (4 Untagged)"});
    EXPECT_EQ(ground_log, std::vector<std::string>{"hit:Crate (0 Untagged)"});
    // A 5 m fall: about 9.9 m/s downwards, seen from the crate as the ground rising.
    EXPECT_NEAR(crate_log.last_impact.y, 9.9f, 0.5f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsComponents, LayerMatrixLetsABodyFallThroughIgnoredLayers) {
    Object& g = ground();
    g.set_layer(2);
    Object& box = world.create_object("Ghost");
    box.set_layer(9);
    box.transform().set_position({0, 1, 0});
    box.add_component<SphereCollider>();
    box.add_component<Rigidbody>();
    physics().ignore_layer_collision(2, 9);
    EXPECT_FALSE(physics().layers_collide(9, 2));
    fixed_steps(50);
    EXPECT_LT(box.transform().position().y, -1);
}

TEST_F(PhysicsComponents, OverlapSphereAndRaycastReturnColliders) {
    Object& g = ground();
    Object& z = zone();
    Object& truck = mover({0, 0.5f, 8});
    truck.transform().set_position({0, 0.5f, 8});

    // No step has run yet, so queries must take in objects just created. Triggers are included by
    // default, and the ground, created first, is expected ahead of the zone.
    auto near_zone = physics().overlap_sphere({0, 0, 0}, 1);
    ASSERT_EQ(near_zone.size(), 2u);
    EXPECT_EQ(&near_zone[0]->object(), &g);
    EXPECT_EQ(&near_zone[1]->object(), &z);
    EXPECT_TRUE(physics().overlap_sphere({0, 0, 0}, 1, 1u << 8).empty());
    auto players = Physics::overlap_sphere(world, {0, 0.5f, 8.6f}, 0.5f, 1u << 8);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(&players[0]->object(), &truck);

    auto hit = physics().raycast({0, 0.5f, -20}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->object(), &truck) << "triggers are skipped unless asked for";
    // From z = -20 to the truck's near face at z = 7.5 is 27.5 m; the zone lies between, at z = -2
    // to 2, and is passed through.
    EXPECT_NEAR(hit->distance, 27.5f, 0.01f);
    auto down = physics().raycast({3, 5, 3}, {0, -1, 0}, 10);
    ASSERT_TRUE(down);
    EXPECT_EQ(&down->collider->object(), &g);
    EXPECT_FALSE(physics().raycast({3, 5, 3}, {0, 0, 0}, 10)) << "no direction, no ray";
}

// Children with the body's layer and tag join its body; a child with its own tag is a body of
// its own that follows, reports its own tag, and never meets its own rigid body.
TEST_F(PhysicsComponents, ChildCollidersJoinTheBodyOrFollowItWithTheirOwnTag) {
    ground();
    zone();
    std::vector<std::string> hook_log;
    Object& truck = world.create_object("Truck");
    truck.set_layer(8);
    truck.transform().set_position({-10, 1, 0});
    truck.add_component<BoxCollider>().set_size({2, 1, 4});
    auto& body = truck.add_component<Rigidbody>();
    body.set_mass(1000);
    Object& cab = world.create_object("Cab", &truck);
    cab.set_layer(8);
    cab.transform().set_local_position({0, 1, 1});
    cab.add_component<BoxCollider>();
    Object& hook = world.create_object("Hook", &truck);
    hook.set_layer(8);
    // This tag differs from the truck's, which is what splits the hook off; the layer is the same.
    hook.set_tag("PAP");
    // Puts the sphere's centre 0.5 m above the truck's top face, so with its radius of 0.5 it
    // touches its own truck from the start.
    hook.transform().set_local_position({0, 1, -2});
    auto& hook_trigger = hook.add_component<SphereCollider>();
    hook_trigger.set_trigger(true);
    hook.add_component<ContactLog>(hook_log);

    fixed_steps(30);
    EXPECT_EQ(physics().body_count(), 4u) << "ground, zone, truck (with its cab), hook";
    EXPECT_EQ(hook_trigger.attached_rigidbody(), &body);
    EXPECT_TRUE(hook_log.empty()) << "the hook touches its own truck only";

    body.set_velocity({14, 0, 0});  // slides some 16 m, right through the zone
    fixed_steps(60);
    EXPECT_EQ(count(zone_log, "enter:Hook (8 PAP)"), 1);
    EXPECT_EQ(count(zone_log, "enter:Cab (8 Untagged)"), 0) << "the cab is part of the truck";
    // Two boxes pass through the zone, yet they form one body and give one enter under the truck's
    // name.
    EXPECT_EQ(count(zone_log, "enter:Truck (8 Untagged)"), 1);
    EXPECT_EQ(count(hook_log, "enter:Zone (3 Zone)"), 1);
}

TEST_F(PhysicsComponents, AStaticColliderPutUnderARigidBodyJoinsIt) {
    ground();
    Object& cart = world.create_object("Cart");
    cart.transform().set_position({0, 0.5f, 0});
    cart.add_component<BoxCollider>();
    cart.add_component<Rigidbody>().set_mass(10);
    Object& crate = world.create_object("Crate");
    crate.transform().set_position({5, 0.5f, 0});
    crate.add_component<BoxCollider>();
    fixed_steps(5);
    EXPECT_EQ(physics().body_count(), 3u);
    crate.transform().set_parent(&cart.transform());
    // Set after the parent, so it is measured from the cart: 1 m up puts the crate's underside on
    // the cart's top.
    crate.transform().set_local_position({0, 1, 0});
    fixed_steps(3);
    EXPECT_EQ(physics().body_count(), 2u) << "one body of two boxes now";
    cart.get_component<Rigidbody>()->set_velocity({2, 0, 0});
    fixed_steps(10);
    // Were the crate still a static body of its own, it would sit inside the cart and throw it.
    EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.05f);
    EXPECT_GT(cart.transform().up().y, 0.95f);
    EXPECT_GT(cart.transform().position().x, 0.1f);
}

TEST_F(PhysicsComponents, SameInputsGiveTheSamePositions) {
    auto run = [] {
        // Each run has a World of its own and not the fixture's, so the second starts from the
        // same state as the first.
        World w;
        install_engine(w);
        Object& g = w.create_object("Ground");
        g.add_component<MeshCollider>().set_mesh(test::flat_ground(50));
        std::vector<Object*> boxes;
        for (int i = 0; i < 5; ++i) {
            Object& b = w.create_object("Box");
            b.transform().set_position({0.3f * i, 1.0f + 1.1f * i, 0.2f * i});
            b.transform().set_euler_angles({10.0f * i, 5, 0});
            b.add_component<BoxCollider>();
            b.add_component<Rigidbody>();
            boxes.push_back(&b);
        }
        for (int i = 0; i < 120; ++i) w.step();
        std::vector<Vec3> out;
        // Positions are copied out while w still owns the boxes; the pointers are dead once the
        // lambda returns.
        for (Object* b : boxes) out.push_back(b->transform().position());
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST_F(PhysicsComponents, BadSettingsAreRefusedWithAMessage) {
    Object& box = world.create_object("Box");
    auto& body = box.add_component<Rigidbody>();
    body.set_mass(-3);
    // A refused value leaves the old one in place, here the mass of a new body, 1.
    EXPECT_EQ(body.mass(), 1);
    auto& sphere = box.add_component<SphereCollider>();
    sphere.set_radius(0);
    EXPECT_EQ(sphere.radius(), 0.5f);
    EXPECT_TRUE(world.log().contains("mass must be positive"));
    EXPECT_TRUE(world.log().contains("radius must be positive"));
    // A child of the box with the rigid body, so its collider would have to move, which mesh and
    // plane colliders do not support.
    Object& ground_on_body = world.create_object("Bad", &box);
    ground_on_body.add_component<MeshCollider>().set_mesh(test::flat_ground(2));
    EXPECT_TRUE(world.log().contains("mesh collider serves static ground only"));
    world.create_object("BadPlane", &box).add_component<PlaneCollider>();
    EXPECT_TRUE(world.log().contains("plane collider serves static ground only"));
    // 32 is the first number past the last layer, 31.
    physics().set_layers_collide(0, 32, false);
    EXPECT_TRUE(world.log().contains("layers must be 0..31"));
    fixed_steps(2);
    // Only the box's own body exists: the refused colliders have added none, and the sphere
    // belongs to the box.
    EXPECT_EQ(physics().body_count(), 1u);
}

}  // namespace
}  // namespace tg
