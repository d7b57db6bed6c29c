/*
 * Checks the order in which objects and components wake, start, update and are destroyed, and how
 * transforms follow their parents. Recorder components write each hook as "name.hook" into a
 * journal, which the tests compare as a whole after stepping the world. Objects built inside a
 * BuildScope wake when it closes; outside one a component wakes as soon as it is added. Start
 * waits for a frame, and destruction for the end of one. The journal must be declared before the
 * world, since teardown still writes to it.
 */
#include <gtest/gtest.h>

#include "engine/recorder.h"

namespace tg::test {
namespace {

TEST(Lifecycle, ActiveObjectBuiltInAScopeWakesWhenTheScopeEnds) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    Recorder* rec = nullptr;
    {
        World::BuildScope scope(world);
        Object& o = world.create_object("A");
        rec = &o.add_component<Recorder>(j, "a");
        EXPECT_TRUE(j.empty()) << "nothing wakes while the tree is being built";
    }
    EXPECT_EQ(j, (Journal{"a.awake", "a.enable"}));
    world.step();
    world.step();
    // Two frames leave a single "a.update" in the journal; the recorder's own counter shows that
    // both updates ran.
    EXPECT_EQ(j, (Journal{"a.awake", "a.enable", "a.start", "a.update"}));
    EXPECT_EQ(rec->updates, 2);
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivationOnly) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    Object* o = nullptr;
    {
        World::BuildScope scope(world);
        o = &world.create_object("A");
        // Switched off before the scope closes, so the end of the scope does not wake it.
        o->set_active(false);
        o->add_component<Recorder>(j, "a");
    }
    world.step();
    EXPECT_TRUE(j.empty());
    o->set_active(true);
    o->set_active(false);
    o->set_active(true);
    world.step();
    // The second activation brings only another enable, as awake has had its one run. Start is
    // held back until the frame, after the toggling is over.
    EXPECT_EQ(j, (Journal{"a.awake", "a.enable", "a.disable", "a.enable", "a.start", "a.update"}));
}

TEST(Lifecycle, ActivationCascadesToChildrenThatAreThemselvesActive) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    Object *parent = nullptr, *shut = nullptr;
    {
        World::BuildScope scope(world);
        parent = &world.create_object("P");
        parent->set_active(false);
        Object& child = world.create_object("C", parent);
        child.add_component<Recorder>(j, "c");
        shut = &world.create_object("S", parent);
        // S is off by its own flag as well as through its parent, so activating P must wake C and
        // leave S alone.
        shut->set_active(false);
        shut->add_component<Recorder>(j, "s");
    }
    EXPECT_FALSE(parent->child(0).active_in_hierarchy());
    parent->set_active(true);
    EXPECT_EQ(j, (Journal{"c.awake", "c.enable"}));
    EXPECT_TRUE(parent->child(0).active_in_hierarchy());
    EXPECT_FALSE(shut->active_in_hierarchy());
    parent->set_active(false);
    EXPECT_EQ(j.back(), "c.disable");
    // This sets the object's own flag only. With P off, active_in_hierarchy stays false and no
    // hook runs, so the last journal entry is still C's.
    shut->set_active(true);
    EXPECT_TRUE(shut->active_self());
    EXPECT_FALSE(shut->active_in_hierarchy());
    EXPECT_EQ(j.back(), "c.disable") << "a child of an inactive parent stays asleep";
}

TEST(Lifecycle, InstantiateMidFrameWakesAtOnceAndStartsBeforeFirstUpdate) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    // The builder receives the root and hangs components and a child on it. It refers to the
    // journal by reference, so the journal has to outlive the template's use.
    ObjectTemplate tmpl{"Spawned", [&](Object& root) {
                            root.add_component<Recorder>(j, "root");
                            Object& kid = root.world().create_object("Kid", &root);
                            kid.add_component<Recorder>(j, "kid");
                        }};
    struct Spawner : Component {
        const ObjectTemplate* tmpl;
        Journal* j;
        void update() override {
            // Spawning in the second frame, from inside an update, shows what a new object does in
            // the middle of a running frame.
            if (time().frame_count() == 2) {
                j->push_back("spawning");
                world().instantiate(*tmpl, {1, 2, 3}, Quat::identity());
                j->push_back("spawned");
            }
        }
    };
    {
        World::BuildScope scope(world);
        auto& s = world.create_object("Spawner").add_component<Spawner>();
        // Both pointers are set before the first step, which is when update can first run.
        s.tmpl = &tmpl;
        s.j = &j;
    }
    world.step();
    world.step();
    // The wake hooks fall between the two markers, so they run inside instantiate; no start or
    // update of the new objects follows in this frame.
    EXPECT_EQ(j, (Journal{"spawning", "root.awake", "root.enable", "kid.awake", "kid.enable",
                          "spawned"}));
    world.step();
    // Both starts come before either update, so the root may rely on its child having started.
    EXPECT_EQ(j, (Journal{"spawning", "root.awake", "root.enable", "kid.awake", "kid.enable",
                          "spawned", "root.start", "kid.start", "root.update", "kid.update"}));
    Object* spawned = world.find("Spawned");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->transform().position(), (Vec3{1, 2, 3}));
}

TEST(Lifecycle, DisabledComponentAwakesButNeitherEnablesNorStarts) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    Recorder* rec = nullptr;
    {
        World::BuildScope scope(world);
        rec = &world.create_object("A").add_component<Recorder>(j, "a");
        // Disabling inside the scope comes before waking, so the component awakes without ever
        // having been enabled.
        rec->set_enabled(false);
    }
    world.step();
    EXPECT_EQ(j, (Journal{"a.awake"}));
    rec->set_enabled(true);
    world.step();
    EXPECT_EQ(j, (Journal{"a.awake", "a.enable", "a.start", "a.update"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndEmptiesRefs) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    Object* o = nullptr;
    {
        World::BuildScope scope(world);
        o = &world.create_object("A");
        o->add_component<Recorder>(j, "a");
        world.create_object("Child", o).add_component<Recorder>(j, "child");
    }
    // These references turn empty when their target is destroyed, whereas the plain pointer o must
    // not be used after that.
    Ref<Object> ref(o);
    Ref<Recorder> child_rec(o->child(0).get_component<Recorder>());
    world.step();
    world.destroy(*o);
    EXPECT_TRUE(ref) << "still alive until the frame ends";
    EXPECT_NE(world.find("A"), nullptr);
    world.step();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(child_rec);
    EXPECT_EQ(world.find_including_inactive("A"), nullptr);
    // The last four entries show the whole tree being disabled before any part of it is destroyed,
    // parent ahead of child in both passes.
    Journal tail(j.end() - 4, j.end());
    EXPECT_EQ(tail, (Journal{"a.disable", "child.disable", "a.destroy", "child.destroy"}));
}

TEST(Lifecycle, DestroyAfterADelayCountsScaledTime) {
    World world;
    Object& o = world.create_object("A");
    Ref<Object> ref(o);
    world.destroy(o, 1.0);
    // At time scale 0 sixty frames add nothing to the delay. Back at scale 1, the object outlives
    // 29 frames and is gone after 31, so the check does not hang on whether rounding makes the sum
    // reach one second exactly at frame 30.
    world.time().set_time_scale(0);
    world.run_frames(60);
    EXPECT_TRUE(ref);
    world.time().set_time_scale(1);
    world.run_frames(29);
    EXPECT_TRUE(ref);
    world.run_frames(2);
    EXPECT_FALSE(ref);
}

TEST(Lifecycle, DestroyingAComponentLeavesItsObject) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    Object& o = world.create_object("A");
    auto& rec = o.add_component<Recorder>(j, "a");
    Ref<Recorder> ref(rec);
    // Destroying the component is only a request at this point; the step below still runs its
    // start and update before removing it.
    world.destroy(rec);
    world.step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.get_component<Recorder>(), nullptr);
    EXPECT_EQ(j, (Journal{"a.awake", "a.enable", "a.start", "a.update", "a.disable", "a.destroy"}))
        << "a component runs out the frame in which it was destroyed";
}

TEST(Lifecycle, ComponentDestroyedBeforeItsStartNeverStarts) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    struct SpawnAndDrop : Component {
        Journal* j;
        void update() override {
            if (time().frame_count() != 1) return;
            Object& o = world().create_object("A");
            o.add_component<Recorder>(*j, "a");
            // Awake and enable have already run when the object is dropped. It is removed at the
            // end of this frame, before the next one could start it, and the second step below
            // confirms that nothing follows.
            world().destroy(o);
        }
    };
    world.create_object("Spawner").add_component<SpawnAndDrop>().j = &j;
    world.step();
    world.step();
    EXPECT_EQ(j, (Journal{"a.awake", "a.enable", "a.disable", "a.destroy"}));
}

TEST(Lifecycle, MessagesReachRegisteredHandlersAndAreIgnoredOtherwise) {
    World world;
    Object& o = world.create_object("Truck");
    struct Receiver : Component {
        int got = 0;
        // No scope is open, so awake runs during add_component and the handler is in place for the
        // message sent right after. The payload must be exactly an int, since any_cast throws
        // std::bad_any_cast for another type.
        void awake() override {
            on_message("AttachTrailer", [this](const std::any& a) { got = std::any_cast<int>(a); });
        }
    };
    auto& r = o.add_component<Receiver>();
    o.send_message("AttachTrailer", 7);
    o.send_message("Nobody listens");
    EXPECT_EQ(r.got, 7);
}

TEST(Lifecycle, LookupsHonourActivityUnlessAskedForInactive) {
    World world;
    Object& root = world.create_object("Root");
    Object& hidden = world.create_object("Hidden", &root);
    struct Marker : Component {};
    hidden.add_component<Marker>();
    hidden.set_active(false);
    EXPECT_EQ(world.find("Hidden"), nullptr);
    EXPECT_EQ(world.find_including_inactive("Hidden"), &hidden);
    EXPECT_EQ(root.get_component_in_children<Marker>(), nullptr);
    // Passing true widens the search to inactive objects; without it the hidden child is passed
    // over.
    EXPECT_NE(root.get_component_in_children<Marker>(true), nullptr);
    EXPECT_EQ(world.find_object_of_type<Marker>(), nullptr);
    EXPECT_NE(world.find_object_of_type<Marker>(true), nullptr);
}

TEST(Transform, WorldPoseFollowsParentsAndSurvivesDetaching) {
    World world;
    Object& parent = world.create_object("P");
    Object& child = world.create_object("C", &parent);
    parent.transform().set_position({10, 0, 0});
    parent.transform().set_euler_angles({0, 90, 0});
    child.transform().set_local_position({0, 0, 5});
    // The parent's yaw of 90 turns the child's local +Z into +X, so 5 along Z lands at x = 10 + 5
    // = 15.
    Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 15, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // Detaching without a second argument keeps the world pose: x stays 15 and the yaw of 90 is
    // now the child's own.
    child.transform().set_parent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 15, 1e-4);
    EXPECT_NEAR(child.transform().euler_angles().y, 90, 1e-3);
}

TEST(Transform, CachedWorldPoseFollowsEveryChangeAbove) {
    World world;
    Object& a = world.create_object("A");
    Object& b = world.create_object("B", &a);
    Object& c = world.create_object("C", &b);
    c.transform().set_local_position({0, 0, 1});
    // The position is read after each change so that a cached pose exists for the next one to make
    // stale. Turning B moves C's offset of 1 from Z to X, giving 5 + 1 = 6, and B's scale of 2
    // makes it 5 + 2 = 7.
    EXPECT_NEAR(c.transform().position().z, 1, 1e-5);  // cached now
    a.transform().set_position({5, 0, 0});
    EXPECT_NEAR(c.transform().position().x, 5, 1e-5);
    b.transform().set_local_euler_angles({0, 90, 0});
    EXPECT_NEAR(c.transform().position().x, 6, 1e-5);
    b.transform().set_local_scale({2, 2, 2});
    EXPECT_NEAR(c.transform().position().x, 7, 1e-5);
    Object& d = world.create_object("D");
    d.transform().set_position({0, 10, 0});
    // With false the local pose is kept and the world pose changes: (0, 0, 1) under D at (0, 10,
    // 0) becomes (0, 10, 1). The half turn below then flips z to -1.
    c.transform().set_parent(&d.transform(), false);
    EXPECT_NEAR(c.transform().position().y, 10, 1e-5);
    EXPECT_NEAR(c.transform().position().z, 1, 1e-5);
    d.transform().rotate({0, 1, 0}, 180);
    EXPECT_NEAR(c.transform().position().z, -1, 1e-5);
}

TEST(Transform, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {45, 270, 0}, {350, 10, 180}, {0, 180, 90}};
    for (Vec3 e : cases) {
        Quat q = Quat::euler(e);
        Quat back = Quat::euler(q.euler_angles());
        // Rotations are compared rather than angles, because different angle triples can describe
        // the same rotation.
        EXPECT_LT(angle_between(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    // Yaw 90 turns forward (+Z) to +X.
    Vec3 f = Quat::euler(0, 90, 0) * Vec3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
}

}  // namespace
}  // namespace tg::test
