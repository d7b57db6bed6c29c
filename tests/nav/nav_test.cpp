/*
 * Builds navigation meshes from small flat grounds and checks the paths, nearest points and
 * walking agents they give, and the input they refuse. Most tests share one mesh, a square with a
 * building cut out of its middle, which is built once for a suite and handed out as const. Crowds
 * are made anew in each test on top of that mesh, so agents never carry over. The tests of
 * separate or unusable ground build their own input instead.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <ostream>

#include <cmath>
#include <memory>
#include <string>

#include "engine/nav/crowd.h"
#include "engine/nav/nav_mesh.h"

namespace tg::nav {
namespace {

// A flat square of ground at y = 0, centred on (cx, cz).
void add_square(NavBuildInput& in, float cx, float cz, float half) {
    // Taken before the corners go in, so a second square points at its own vertices: with base 4
    // its triangles are 4, 6, 5 and 4, 7, 6.
    int base = static_cast<int>(in.vertices.size());
    in.vertices.push_back({cx - half, 0, cz - half});
    in.vertices.push_back({cx + half, 0, cz - half});
    in.vertices.push_back({cx + half, 0, cz + half});
    in.vertices.push_back({cx - half, 0, cz + half});
    // This corner order makes both triangles face up. The order matters, as ground facing down is
    // refused by the build.
    for (int i : {0, 2, 1, 0, 3, 2}) in.indices.push_back(base + i);
}

// 100 m of ground with a 20 m x 20 m building in the middle.
NavBuildInput block_with_building() {
    NavBuildInput in;
    add_square(in, 0, 0, 50);
    // The box reaches from below the ground to well above it, so the ground at y = 0 lies inside
    // and is cut out.
    in.removed.push_back({{-10, -1, -10}, {10, 15, 10}});
    return in;
}

// Whether the segment a-b passes through the rectangle [lo, hi] in the ground plane.
bool crosses(Vec3 a, Vec3 b, float lo, float hi) {
    // Tests 101 evenly spaced points, which is one every 0.6 m on a 60 m segment. The comparisons
    // are strict, so running exactly along an edge does not count as crossing.
    for (int i = 0; i <= 100; ++i) {
        Vec3 p = lerp(a, b, i / 100.0f);
        if (p.x > lo && p.x < hi && p.z > lo && p.z < hi) return true;
    }
    return false;
}

class NavMeshTest : public ::testing::Test {
  protected:
    // Runs once for each suite, not for each test. The raw pointer owns the mesh from release()
    // until TearDownTestSuite deletes it, so a crowd or path query must not outlive the suite.
    static void SetUpTestSuite() {
        std::string error;
        mesh_ = NavMesh::build(block_with_building(), {}, &error).release();
        ASSERT_NE(mesh_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete mesh_;
        mesh_ = nullptr;
    }
    const NavMesh& mesh() const { return *mesh_; }
    static NavMesh* mesh_;
};
NavMesh* NavMeshTest::mesh_ = nullptr;

TEST_F(NavMeshTest, PathAroundABuildingTurnsAtItsCornersAndKeepsOut) {
    NavPath path = mesh().find_path({-30, 0, 0}, {30, 0, 0});
    ASSERT_TRUE(path.complete);
    ASSERT_GE(path.corners.size(), 4u);  // start, two turns past the building, end
    EXPECT_NEAR(path.corners.front().x, -30, 0.01f);
    EXPECT_NEAR(path.corners.back().x, 30, 0.01f);
    float length = 0;
    for (size_t i = 1; i < path.corners.size(); ++i) {
        // Clear of the walls (by about the walker's radius, to the nearest cell).
        EXPECT_FALSE(crosses(path.corners[i - 1], path.corners[i], -10.1f, 10.1f)) << i;
        length += distance(path.corners[i - 1], path.corners[i]);
    }
    // The straight line is 60 m. Round the bare building corners it is 22.4 + 20 + 22.4, about
    // 64.7 m, so anything near 60 would mean a path through the wall.
    EXPECT_GT(length, 62);
    for (Vec3 c : path.corners) EXPECT_NEAR(c.y, 0, 0.5f);
}

TEST_F(NavMeshTest, StraightPathHasOnlyItsEnds) {
    NavPath path = mesh().find_path({-30, 0, -30}, {30, 0, -30});
    ASSERT_TRUE(path.complete);
    EXPECT_EQ(path.corners.size(), 2u);
}

TEST_F(NavMeshTest, EndsOffTheMeshGiveNoPath) {
    NavPath reused;
    EXPECT_FALSE(mesh().find_path({-30, 0, 0}, {0, 0, 0}, reused));  // inside the building
    EXPECT_TRUE(reused.corners.empty());
    EXPECT_TRUE(mesh().find_path({-30, 0, 0}, {200, 0, 0}).corners.empty());
    // NaN compares false with everything, so a range check alone could let it through; it must end
    // as no path too.
    EXPECT_TRUE(mesh().find_path({NAN, 0, 0}, {30, 0, 0}).corners.empty());
}

struct NearestCase {
    const char* name;
    Vec3 point;
    float max_distance;
    bool found;
    // Lets the test library print a case by its name in failure messages.
    friend void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }
};

// Inherits the static set-up, but counts as a suite of its own and so builds a second mesh.
class NearestPointTest : public NavMeshTest, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(NearestPointTest, FindsAPointOnlyWithinTheMaximumDistance) {
    const NearestCase& c = GetParam();
    std::optional<Vec3> p = mesh().nearest_point(c.point, c.max_distance);
    // Stops here on a mismatch, so the checks below see a point only where one was expected.
    ASSERT_EQ(p.has_value(), c.found) << c.name;
    if (p) {
        // The reach is a true distance, not a box. From (52, 0.2, 52) to the corner at (49, 0.2,
        // 49) each axis differs by 3 but the distance is 4.24, so a reach of 4 fails and 4.5
        // succeeds.
        EXPECT_LE(distance(*p, c.point), c.max_distance) << c.name;
        EXPECT_NEAR(p->y, 0, 0.5f) << c.name;
    }
}

// The walkable ground ends about a metre inside its edge (the walker's radius, rounded out
// to whole cells): its corner is at (49, 0.2, 49).
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestPointTest,
    ::testing::Values(NearestCase{"above the ground", {20, 1.5f, 20}, 2, true},
                      NearestCase{"building centre, short reach", {0, 0, 0}, 3, false},
                      NearestCase{"building centre, long reach", {0, 0, 0}, 15, true},
                      NearestCase{"off the corner, within the box only", {52, 0.2f, 52}, 4, false},
                      NearestCase{"off the corner, within reach", {52, 0.2f, 52}, 4.5f, true},
                      NearestCase{"far away", {300, 0, 0}, 200, false},
                      NearestCase{"negative reach", {20, 0, 20}, -1, false}),
    [](const ::testing::TestParamInfo<NearestCase>& info) {
        // Test names may hold only letters, digits and underscores, so "far away" becomes
        // "far_away". The cast is needed because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST(NavMeshBuild, SeparateGroundGivesAPartialPathToTheNearestEdge) {
    NavBuildInput in;
    add_square(in, 0, 0, 20);
    // The squares span x from -20 to 20 and from 40 to 80, leaving a 20 m gap. The path stops near
    // 19, the first square's edge less the walker's radius.
    add_square(in, 60, 0, 20);
    auto mesh = NavMesh::build(in);
    ASSERT_TRUE(mesh);
    NavPath path = mesh->find_path({0, 0, 0}, {60, 0, 0});
    EXPECT_FALSE(path.complete);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_NEAR(path.corners.back().x, 19, 0.5f);
}

TEST(NavMeshBuild, UnusableGroundIsRefusedWithAReason) {
    NavBuildInput empty;
    NavBuildInput bad_index;
    add_square(bad_index, 0, 0, 10);
    // The square has four vertices, so 99 points past the end.
    bad_index.indices.back() = 99;
    NavBuildInput upside_down;
    add_square(upside_down, 0, 0, 10);
    // Swapping two corners of each triangle turns 0, 2, 1 into 0, 1, 2, which faces down.
    std::swap(upside_down.indices[1], upside_down.indices[2]);
    std::swap(upside_down.indices[4], upside_down.indices[5]);
    for (const NavBuildInput& in : {empty, bad_index, upside_down}) {
        std::string error;
        EXPECT_EQ(NavMesh::build(in, {}, &error), nullptr);
        EXPECT_NE(error.find("navigation: "), std::string::npos);
    }
}

TEST_F(NavMeshTest, AgentWalksAroundTheBuildingToItsTargetAtItsSpeed) {
    auto crowd = Crowd::create(mesh());
    ASSERT_TRUE(crowd);
    auto fast = crowd->add_agent({-30, 0, 0});
    auto slow = crowd->add_agent({-30, 0, 5});
    ASSERT_TRUE(fast && slow);
    ASSERT_TRUE(crowd->set_target(*fast, {30, 0, 0}));
    ASSERT_TRUE(crowd->set_target(*slow, {30, 0, 5}));
    ASSERT_TRUE(crowd->set_speed(*slow, 1.0f));
    EXPECT_FLOAT_EQ(crowd->speed(*slow), 1.0f);
    float top_slow = 0;
    // The fast agent keeps its default speed and has roughly 65 m to go, so it must average over 2
    // m/s to arrive in time.
    for (int i = 0; i < 1500; ++i) {  // 30 s
        crowd->update(0.02f);
        top_slow = std::max(top_slow, crowd->velocity(*slow).length());
        Vec3 p = crowd->position(*fast);
        EXPECT_FALSE(p.x > -10 && p.x < 10 && p.z > -10 && p.z < 10) << i;
    }
    EXPECT_LT(distance(crowd->position(*fast), {30, 0, 0}), 0.5f);
    EXPECT_LE(top_slow, 1.01f);
    // At 1 m/s it covers at most 30 m of a way longer than 60 m, so it is still well short of its
    // target.
    EXPECT_GT(distance(crowd->position(*slow), {30, 0, 5}), 20);  // 30 s at 1 m/s
}

TEST_F(NavMeshTest, AgentsNeedTheMeshAndKnownIds) {
    auto crowd = Crowd::create(mesh(), 2);
    ASSERT_TRUE(crowd);
    // A refused agent takes no place: both agents below still fit in a crowd of two.
    EXPECT_FALSE(crowd->add_agent({0, 0, 0}));  // inside the building
    auto a = crowd->add_agent({-30, 0, 0});
    auto b = crowd->add_agent({-30, 0, 3});
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(crowd->add_agent({-30, 0, 6}));  // full
    EXPECT_FALSE(crowd->set_target(*a, {0, 0, 0}));
    EXPECT_TRUE(crowd->remove_agent(*a));
    EXPECT_FALSE(crowd->has_agent(*a));
    EXPECT_FALSE(crowd->set_speed(*a, 2));
    // Fits only because the removal freed a place.
    auto c = crowd->add_agent({-30, 0, 6});
    ASSERT_TRUE(c);
    EXPECT_NE(*c, *a);  // ids are not reused
    EXPECT_FALSE(crowd->set_speed(*c, -1));
}

}  // namespace
}  // namespace tg::nav
