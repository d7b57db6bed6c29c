/*
 * Checks a default city's buildings, lanes and routes against its streets and crossings. Crossings
 * are grid pairs: a larger first number lies further east, a larger second one further north, so
 * {1, 1} to {1, 2} runs north. The expected turn values are 1 for left, 0 for straight and -1 for
 * right.
 */
#include <gtest/gtest.h>

#include "content/gameplay/city.h"

namespace tg::test {
namespace {

using content::CityLayout;
using content::Crossing;

TEST(City, BuildingsStayOffTheStreets) {
    CityLayout city;
    ASSERT_FALSE(city.buildings().empty());
    for (const auto& b : city.buildings()) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                // The two sign loops give the four corners of the footprint; height plays no part,
                // so y is 0.
                Vec3 corner{b.center.x + sx * b.half_extents.x, 0,
                            b.center.z + sz * b.half_extents.z};
                EXPECT_FALSE(city.on_street(corner)) << corner.x << "," << corner.z;
            }
        }
    }
}

TEST(City, LanesKeepRightAndConnectWithoutUTurns) {
    CityLayout city;
    auto north = city.lane_between({1, 1}, {1, 2});
    ASSERT_TRUE(north);
    const auto& lane = city.lanes()[*north];
    EXPECT_GT(lane.start.x, city.crossing({1, 1}).x) << "northbound keeps to the east side";
    EXPECT_EQ(lane.next.size(), 3u) << "straight, left and right at an inner crossing";
    // A lane leading back to {1, 1}, where this one starts, would be a U-turn.
    for (int n : lane.next) EXPECT_FALSE(city.lanes()[n].to == (Crossing{1, 1}));
    EXPECT_TRUE(city.on_street(lane.start));
    EXPECT_TRUE(city.on_street(lane.end));
}

TEST(City, RoutesAndTurns) {
    CityLayout city;
    auto route = city.street_route({0, 0}, {2, 1});
    ASSERT_EQ(route.size(), 4u);
    // Both ends count: {0, 0}, {1, 0}, {2, 0}, {2, 1}, so index 2 is the corner.
    EXPECT_EQ(route[2], (Crossing{2, 0}));
    EXPECT_EQ(content::turn_at(route, 2), 1) << "east then north is a left turn";
    auto detour = city.street_route({2, 1}, {2, 3}, {{3, 1}, {3, 3}});
    EXPECT_EQ(content::turn_at(detour, 1), 1) << "east then north";
    EXPECT_EQ(content::turn_at(detour, 3), 1) << "north then west";
    EXPECT_EQ(content::turn_at(city.street_route({1, 1}, {1, 3}), 1), 0) << "straight";
    EXPECT_EQ(content::turn_at(city.street_route({1, 3}, {2, 1}, {{1, 1}}), 2), 1)
        << "south then east";
    EXPECT_EQ(content::turn_at(city.street_route({1, 1}, {2, 2}, {{1, 2}}), 1), -1)
        << "north then east";
    auto line = city.lane_polyline(route);
    ASSERT_GT(line.size(), 4u);
    for (Vec3 p : line) EXPECT_TRUE(city.on_street(p)) << p.x << "," << p.z;
}

}  // namespace
}  // namespace tg::test
