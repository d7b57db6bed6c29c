#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/install.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "support/flat_ground.h"

namespace tg {
namespace {

using QueryBodies = PhysicsSystem::QueryBodies;

// The objects' names, sorted.
std::vector<std::string> names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> out;
    for (const Collider* c : colliders) out.push_back(c->object().name());
    std::sort(out.begin(), out.end());
    return out;
}

class PhysicsQueries : public ::testing::Test {
  protected:
    PhysicsQueries() {
        install_engine(world);
        world.create_object("Ground").add_component<MeshCollider>().set_mesh(test::flat_ground(50));
    }

    // A static 1 m box, or one carried by a kinematic rigid body, standing on the ground.
    Object& crate(const std::string& name, Vec3 at, bool carried) {
        Object& o = world.create_object(name);
        o.transform().set_position(at + Vec3{0, 0.5f, 0});
        o.add_component<BoxCollider>();
        if (carried) o.add_component<Rigidbody>().set_kinematic(true);
        return o;
    }

    PhysicsSystem& physics() { return PhysicsSystem::of(world); }
    std::vector<std::string> around(Vec3 centre, QueryBodies bodies) {
        return names(physics().overlap_sphere(centre, 2, PhysicsSystem::kAllLayers, true, bodies));
    }

    World world;
};

TEST_F(PhysicsQueries, MovingOnlyLeavesStaticCollidersOut) {
    crate("Wall", {0, 0, 0}, false);
    crate("Cart", {1, 0, 0}, true);
    Object& walker = world.create_object("Walker");
    walker.transform().set_position({-1, 1, 0});
    walker.add_component<SphereCollider>().set_trigger(true);
    walker.add_component<Rigidbody>().set_kinematic(true);
    world.step();

    EXPECT_EQ(around({0, 0, 0}, QueryBodies::All),
              (std::vector<std::string>{"Cart", "Ground", "Walker", "Wall"}));
    EXPECT_EQ(around({0, 0, 0}, QueryBodies::Moving), (std::vector<std::string>{"Cart", "Walker"}));
    EXPECT_TRUE(around({20, 0, 0}, QueryBodies::Moving).empty()) << "only the ground is there";
}

// A ray for moving bodies looks through walls and the ground; one for all stops at them.
TEST_F(PhysicsQueries, MovingOnlyRayLooksThroughStaticColliders) {
    crate("Wall", {3, 0, 0}, false);
    crate("Cart", {6, 0, 0}, true);
    world.step();
    const Vec3 from{0, 0.5f, 0}, east{1, 0, 0};
    auto hit_name = [&](QueryBodies bodies, Vec3 dir) {
        auto hit = physics().raycast(from, dir, 20, PhysicsSystem::kAllLayers, false, bodies);
        return hit ? hit->collider->object().name() : std::string("nothing");
    };
    EXPECT_EQ(hit_name(QueryBodies::All, east), "Wall");
    EXPECT_EQ(hit_name(QueryBodies::Moving, east), "Cart");
    EXPECT_EQ(hit_name(QueryBodies::All, {0, -1, 0}), "Ground");
    EXPECT_EQ(hit_name(QueryBodies::Moving, {0, -1, 0}), "nothing");
}

// A static collider just put under a rigid body is still a static body until the physics
// rebuilds; a query for moving bodies must report it all the same.
TEST_F(PhysicsQueries, MovingOnlyCountsAColliderJustPutUnderARigidBody) {
    Object& cart = crate("Cart", {0, 0, 0}, true);
    Object& box = crate("Box", {5, 0, 0}, false);
    world.step();
    ASSERT_TRUE(around({5, 0, 0}, QueryBodies::Moving).empty());
    box.transform().set_parent(&cart.transform());
    box.transform().set_local_position({0, 1, 0});
    EXPECT_EQ(around({0, 1.5f, 0}, QueryBodies::Moving), (std::vector<std::string>{"Box", "Cart"}));
}

// Bodies are moved only when their transforms change; a change from above counts, and so does
// a move away and back between two queries.
TEST_F(PhysicsQueries, BodiesFollowTheirTransformsAndTheirParents) {
    Object& carrier = world.create_object("Carrier");
    Object& wall = crate("Wall", {0, 0, 0}, false);
    wall.transform().set_parent(&carrier.transform());
    auto hit_x = [&] {
        auto hit = physics().raycast({-20, 0.5f, 0}, {1, 0, 0}, 100);
        return hit ? hit->point.x : 1e9f;
    };

    EXPECT_NEAR(hit_x(), -0.5f, 1e-3f);
    carrier.transform().set_position({6, 0, 0});
    EXPECT_NEAR(hit_x(), 5.5f, 1e-3f) << "moved by its parent";
    carrier.transform().set_position({3, 0, 0});
    carrier.transform().set_position({6, 0, 0});
    EXPECT_NEAR(hit_x(), 5.5f, 1e-3f) << "away and back again";
    wall.transform().set_local_position({-4, 0.5f, 0});
    EXPECT_NEAR(hit_x(), 1.5f, 1e-3f) << "moved itself";
}

// Queries made back to back, with nothing moved in between, still see a change of layer.
TEST_F(PhysicsQueries, ALayerChangeBetweenQueriesIsSeen) {
    Object& wall = crate("Wall", {0, 0, 0}, false);
    auto hits_on = [&](int layer) {
        return physics().raycast({-20, 0.5f, 0}, {1, 0, 0}, 100, 1u << layer).has_value();
    };
    ASSERT_TRUE(hits_on(0));
    wall.set_layer(5);
    EXPECT_FALSE(hits_on(0));
    EXPECT_TRUE(hits_on(5));
    wall.set_layer(0);
    EXPECT_TRUE(hits_on(0));
}

}  // namespace
}  // namespace tg
