#include <gtest/gtest.h>

#include <cmath>

#include "platform/nav.h"
#include "platform/world.h"
#include "support/quiet_world.h"

namespace tg {
namespace {

// A world whose log is kept (for the checks) but not printed.
using test::QuietWorld;

// A 100 m square of street with a 20 m x 20 m building block in the middle.
class NavSceneTest : public ::testing::Test {
  protected:
    NavSceneTest() {
        World::BuildScope scope(world);
        Object& level = world.create_object("Level");
        surface = &level.add_component<NavMeshSurface>();
        surface->add_ground_rect({-50, 0, -50}, {50, 0, 50});
        surface->add_obstacle({-10, -1, -10}, {10, 15, 10});
    }

    NavMeshAgent& walker(Vec3 at, float speed) {
        Object& o = world.create_object("Walker");
        o.transform().set_position(at);
        auto& agent = o.add_component<NavMeshAgent>();
        agent.set_speed(speed);
        return agent;
    }

    QuietWorld world;
    NavMeshSurface* surface = nullptr;
};

TEST_F(NavSceneTest, PathAroundTheBlockTurnsAtItsCorners) {
    ASSERT_TRUE(surface->built());
    NavMeshPath path;
    ASSERT_TRUE(Navigation::calculate_path(world, {-30, 0, 0}, {30, 0, 0}, path));
    EXPECT_TRUE(path.complete);
    ASSERT_GE(path.corners.size(), 4u);  // start, the two corners passed, end
    for (std::size_t i = 1; i + 1 < path.corners.size(); ++i) {
        Vec3 c = path.corners[i];
        EXPECT_GT(std::max(std::abs(c.x), std::abs(c.z)), 10.0f) << i;  // outside the walls
        EXPECT_LT(std::max(std::abs(c.x), std::abs(c.z)), 13.0f) << i;  // hugging them
    }
    // Into the building: no way at all, and the reused path is cleared.
    EXPECT_FALSE(Navigation::calculate_path(world, {-30, 0, 0}, {0, 0, 0}, path));
    EXPECT_TRUE(path.corners.empty());
}

TEST_F(NavSceneTest, NearestPointWithinTheMaximumDistanceOnly) {
    // 20 m beyond the street's edge.
    auto near = Navigation::sample_position(world, {0, 0, 70}, 25);
    ASSERT_TRUE(near.has_value());
    EXPECT_NEAR(near->z, 50, 1.0f);
    EXPECT_FALSE(Navigation::sample_position(world, {0, 0, 70}, 15).has_value());
    // The roof of the block is not walkable: its nearest walkable point is beside it.
    auto beside = Navigation::sample_position(world, {0, 0, 8}, 10);
    ASSERT_TRUE(beside.has_value());
    EXPECT_GT(std::abs(beside->z), 10.0f);
}

TEST_F(NavSceneTest, AgentWalksToItsDestinationAtItsSpeedAndHoldsWhenTimeStops) {
    NavMeshAgent& agent = walker({-30, 0, -30}, 2.0f);
    ASSERT_TRUE(agent.set_destination({30, 0, -30}));
    world.run_frames(30);  // 1 s, joining on the first step
    ASSERT_TRUE(agent.on_mesh());
    float x1 = agent.transform().position().x;
    EXPECT_GT(x1, -29.5f);
    world.time().set_time_scale(0);
    world.run_frames(30);
    EXPECT_FLOAT_EQ(agent.transform().position().x, x1);
    world.time().set_time_scale(1);
    world.run_frames(30);
    float per_second = agent.transform().position().x - x1;
    EXPECT_NEAR(per_second, 2.0f, 0.15f);
    EXPECT_GT(agent.transform().forward().x, 0.9f);  // faces where it walks
    world.run_frames(30 * 35);
    EXPECT_LT(agent.remaining_distance(), 1.0f);
}

TEST_F(NavSceneTest, AgentOffTheMeshWarnsOnceAndJoinsWhenMovedOnto) {
    NavMeshAgent& agent = walker({0, 0, 200}, 2.0f);
    world.run_frames(10);
    EXPECT_FALSE(agent.on_mesh());
    int warnings = 0;
    for (const auto& line : world.log().history()) {
        warnings += line.text.find("is not on the navigation mesh") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
    agent.transform().set_position({20, 0, 20});
    world.run_frames(2);
    EXPECT_TRUE(agent.on_mesh());
    agent.set_speed(-1);
    EXPECT_FLOAT_EQ(agent.speed(), 2.0f);
}

TEST_F(NavSceneTest, GroundAddedLaterIsBuiltBeforeTheNextQueryAndAgentsRejoin) {
    NavMeshAgent& agent = walker({-30, 0, -30}, 2.0f);
    world.run_frames(3);
    ASSERT_TRUE(agent.on_mesh());
    const int builds = surface->generation();
    surface->add_ground_rect({60, 0, -50}, {160, 0, 50});  // a second square beside the first
    EXPECT_TRUE(Navigation::sample_position(world, {110, 0, 0}, 1).has_value());
    EXPECT_EQ(surface->generation(), builds + 1);
    ASSERT_TRUE(agent.set_destination({-30, 0, 30}));
    world.run_frames(60);
    EXPECT_TRUE(agent.on_mesh());
    EXPECT_GT(agent.transform().position().z, -27.0f);
}

TEST(NavScene, WithoutAUsableSurfaceEveryQueryFindsNothing) {
    QuietWorld world;
    NavMeshPath path;
    EXPECT_FALSE(Navigation::calculate_path(world, {}, {1, 0, 1}, path));
    EXPECT_FALSE(Navigation::sample_position(world, {}, 100).has_value());
    {
        World::BuildScope scope(world);
        auto& broken = world.create_object("Level").add_component<NavMeshSurface>();
        broken.add_ground({{0, 0, 0}, {1, 0, 0}}, {0, 1, 5});
    }
    EXPECT_TRUE(world.log().contains("Navigation mesh of Level was not built"));
    EXPECT_FALSE(Navigation::sample_position(world, {}, 100).has_value());
}

// A scene loaded again gives its surface the same ground: the mesh built the first time is
// taken, not built again; other ground, or other cell sizes, get a mesh of their own.
TEST_F(NavSceneTest, TheSameGroundAgainReusesItsMeshOtherGroundDoesNot) {
    ASSERT_TRUE(surface->built());
    auto surface_with = [&](Vec3 block_max, float cell) {
        World::BuildScope scope(world);
        auto& s = world.create_object("Again").add_component<NavMeshSurface>();
        s.settings().cell_size = cell;
        s.add_ground_rect({-50, 0, -50}, {50, 0, 50});
        s.add_obstacle({-10, -1, -10}, block_max);
        return &s;
    };
    NavMeshSurface* again = surface_with({10, 15, 10}, surface->settings().cell_size);
    EXPECT_EQ(again->mesh(), surface->mesh());
    EXPECT_NE(again->crowd(), surface->crowd());  // each surface keeps its own walkers
    EXPECT_NE(surface_with({12, 15, 10}, surface->settings().cell_size)->mesh(), surface->mesh());
    EXPECT_NE(surface_with({10, 15, 10}, 0.5f)->mesh(), surface->mesh());

    const nav::NavMesh* first = surface->mesh();
    ASSERT_TRUE(surface->build());  // asked for outright: built afresh
    EXPECT_NE(surface->mesh(), first);
    NavMeshPath path;
    EXPECT_TRUE(again->calculate_path({-30, 0, -30}, {30, 0, 30}, path));
}

}  // namespace
}  // namespace tg
