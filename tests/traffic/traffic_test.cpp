#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "content/gameplay/city.h"
#include "content/gameplay/city_traffic.h"
#include "engine/install.h"
#include "engine/traffic/lane_route.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/world.h"
#include "support/flat_ground.h"
#include "support/quiet_world.h"
#include "support/run_for.h"

namespace tg {
namespace {

// A world whose log is kept (for the checks) but not printed.
using test::QuietWorld;

// Counts the contacts a car makes with other traffic cars.
class CarContacts : public Component {
  public:
    int with_cars = 0;
    void on_collision_enter(const Collision& c) override {
        if (c.game_object && c.game_object->get_component<TrafficCar>()) ++with_cars;
    }
};

// A square ring road of four 200 m lanes, driven anticlockwise, one junction per corner.
TrafficLaneGraph ring_road() {
    const Vec3 corners[] = {{0, 0, 0}, {210, 0, 0}, {210, 0, 210}, {0, 0, 210}};
    TrafficLaneGraph g;
    for (int i = 0; i < 4; ++i) {
        Vec3 a = corners[i], b = corners[(i + 1) % 4];
        Vec3 d = (b - a).normalized();
        g.lanes.push_back({a + d * 5, b - d * 5, {(i + 1) % 4}, i});
    }
    return g;
}

class TrafficTest : public ::testing::Test {
  protected:
    TrafficTest() {
        install_engine(world);
        world.create_object("Ground").add_component<MeshCollider>().set_mesh(
            test::flat_ground(600));
        traffic = &world.create_object("Traffic").add_component<TrafficController>();
        traffic->settings().budget = 0;  // cars are placed by hand unless a test asks
    }

    TrafficCar& place(int lane, float along) {
        TrafficCar* car = traffic->spawn_car(lane, along);
        EXPECT_NE(car, nullptr);
        contacts.push_back(&car->object().add_component<CarContacts>());
        return *car;
    }
    int car_contacts() const {
        int n = 0;
        for (const CarContacts* c : contacts) n += c->with_cars;
        return n;
    }
    // Bumper to bumper, along the road.
    float gap(const TrafficCar& ahead, const TrafficCar& behind) const {
        return distance(ahead.transform().position(), behind.transform().position()) -
               traffic->settings().car_size.z;
    }
    void run_seconds(float s) { test::run_for(world, s); }

    QuietWorld world;
    TrafficController* traffic = nullptr;
    std::vector<CarContacts*> contacts;
};

TEST_F(TrafficTest, KeepsItsDistanceAndNeverDrivesIntoAStoppedCarAhead) {
    ASSERT_TRUE(traffic->set_lanes(ring_road()));
    TrafficCar& lead = place(0, 40);
    TrafficCar& follower = place(0, 20);
    const TrafficSettings& s = traffic->settings();
    float closest = std::numeric_limits<float>::infinity(), fastest = 0;
    for (int frame = 0; frame < 30 * 30; ++frame) {  // 30 s: round the first corner together
        world.step();
        closest = std::min(closest, gap(lead, follower));
        fastest = std::max(fastest, follower.speed());
    }
    EXPECT_GT(fastest, 0.9f * s.cruise_speed);
    EXPECT_GE(closest, s.stop_gap);
    EXPECT_EQ(lead.lane(), follower.lane());

    lead.set_held(true);  // a breakdown on the lane
    for (int frame = 0; frame < 30 * 20; ++frame) {
        world.step();
        closest = std::min(closest, gap(lead, follower));
    }
    EXPECT_LT(follower.speed(), 0.05f);
    EXPECT_GE(closest, s.stop_gap - 0.3f);
    EXPECT_LE(gap(lead, follower), s.stop_gap + 1.0f);
    EXPECT_EQ(car_contacts(), 0);

    lead.set_held(false);
    run_seconds(10);
    EXPECT_GT(follower.speed(), 5.0f);
    EXPECT_EQ(car_contacts(), 0);
}

TEST_F(TrafficTest, StopsForThePlayerAndForAnythingElseThatMovesAhead) {
    ASSERT_TRUE(traffic->set_lanes(ring_road()));
    const TrafficSettings& s = traffic->settings();
    // The player's truck standing on the first lane; a loose trailer on the second.
    Object& truck = world.create_object("Truck");
    truck.transform().set_position({150, 0, 0});
    truck.transform().set_euler_angles({0, 90, 0});  // facing along the lane
    truck.add_component<Rigidbody>().set_kinematic(true);
    truck.add_component<BoxCollider>().set_size(s.player_size);
    traffic->set_player(&truck.transform());
    Object& trailer = world.create_object("Trailer");
    trailer.transform().set_position({210, 0, 120});
    trailer.transform().set_euler_angles({0, 0, 0});
    trailer.add_component<Rigidbody>().set_mass(8000);
    auto& box = trailer.add_component<BoxCollider>();
    box.set_size({2.5f, 3, 12});
    box.set_center({0, 1.5f, 0});

    TrafficCar& first = place(0, 60);
    TrafficCar& second = place(1, 40);
    run_seconds(25);
    EXPECT_LT(first.speed(), 0.05f);
    const float to_truck =
        150 - first.transform().position().x - s.car_size.z / 2 - s.player_size.z / 2;
    EXPECT_GE(to_truck, s.stop_gap - 0.3f);
    EXPECT_LE(to_truck, s.stop_gap + 1.5f);
    EXPECT_LT(second.speed(), 0.05f);
    const float to_trailer = (120 - 6) - (second.transform().position().z + s.car_size.z / 2);
    EXPECT_GE(to_trailer, s.stop_gap - 0.3f);
    EXPECT_LE(to_trailer, s.stop_gap + 1.5f);
    EXPECT_LT(distance(trailer.transform().position(), {210, 0, 120}), 0.2f);  // never pushed
}

// The player's trailer, swung across a lane in a turn, holds a car up though its middle stands
// beside the lane; parallel in the next lane it does not. Nothing here can be touched: what
// the car knows of the trailer is only where it is and how long it is.
TEST_F(TrafficTest, KeepsClearOfThePlayersTrailerAlongItsWholeLength) {
    ASSERT_TRUE(traffic->set_lanes(ring_road()));
    const TrafficSettings& s = traffic->settings();
    struct Case {
        const char* name;
        Vec3 centre;
        float heading;  // degrees about the vertical
        bool stops;
    };
    const Case cases[] = {
        {"across the lane, its middle 5 m beside it", {120, 0, 5}, 0, true},
        {"along the next lane", {120, 0, 3.6f}, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object& trailer = world.create_object("Trailer");
        trailer.transform().set_position(c.centre);
        trailer.transform().set_euler_angles({0, c.heading, 0});
        traffic->set_player_trailer(&trailer.transform());
        TrafficCar& car = place(0, 40);
        run_seconds(20);
        if (c.stops) {
            EXPECT_LT(car.speed(), 0.05f);
            EXPECT_LT(car.transform().position().x, 120 - s.trailer_size.x / 2 - s.car_size.z / 2);
        } else {
            EXPECT_GT(car.transform().position().x, 150) << "drove on past it";
        }
        traffic->remove_car(car);
        world.destroy(trailer);
        world.step();
    }
}

// Of the triggers right in front of it, a car stops only for people's; a sensor zone (round a
// pole, a gate) does not hold it up.
TEST_F(TrafficTest, StopsForAPersonButDrivesThroughASensorZone) {
    ASSERT_TRUE(traffic->set_lanes(ring_road()));
    auto standing_trigger = [&](const char* name, const char* tag, Vec3 at) {
        Object& o = world.create_object(name);
        if (*tag) o.set_tag(tag);
        o.transform().set_position(at);
        o.add_component<Rigidbody>().set_kinematic(true);
        auto& zone = o.add_component<BoxCollider>();
        zone.set_trigger(true);
        zone.set_size({1.2f, 3, 1.2f});
        zone.set_center({0, 1.5f, 0});
    };
    standing_trigger("Person", "Human", {120, 0, 210});  // on lane 2, driven towards -x
    standing_trigger("PoleZone", "", {0, 0, 120});       // on lane 3, driven towards -z
    // Each car starts at rest with the trigger just ahead of its nose.
    TrafficCar& before_person = place(2, 78);
    TrafficCar& before_zone = place(3, 78);
    run_seconds(20);
    EXPECT_LT(before_person.speed(), 0.05f);
    EXPECT_GT(before_person.transform().position().x, 120 + traffic->settings().car_size.z / 2);
    EXPECT_LT(before_zone.transform().position().z, 100) << "held up by a sensor zone";
}

TEST_F(TrafficTest, CityTrafficCrossesJunctionsWithoutTouchingAndKeepsMoving) {
    content::CityLayout city;
    ASSERT_TRUE(traffic->set_lanes(content::traffic_lanes(city)));
    TrafficSettings& s = traffic->settings();
    s.budget = 30;
    s.near_radius = 0;
    s.spawn_radius = 1000;
    s.despawn_radius = 2000;
    Object& player = world.create_object("Player");  // inside a block, out of the traffic's way
    player.transform().set_position(city.crossing({2, 2}) +
                                    Vec3{city.pitch() / 2, 0, city.pitch() / 2});
    traffic->set_player(&player.transform());
    run_seconds(2);
    ASSERT_EQ(traffic->car_count(), 30);
    std::vector<TrafficCar*> cars = traffic->cars();
    for (TrafficCar* c : cars) contacts.push_back(&c->object().add_component<CarContacts>());
    std::vector<Vec3> last;
    std::vector<float> travelled(cars.size(), 0);
    for (TrafficCar* c : cars) last.push_back(c->transform().position());
    int max_inside = 0;
    for (int frame = 0; frame < 30 * 60; ++frame) {
        world.step();
        for (std::size_t i = 0; i < cars.size(); ++i) {
            Vec3 p = cars[i]->transform().position();
            travelled[i] += distance(p, last[i]);
            last[i] = p;
        }
        max_inside = std::max(max_inside, traffic->car_count());
    }
    EXPECT_EQ(car_contacts(), 0);
    EXPECT_LE(max_inside, 30);
    int moving = 0;
    for (float d : travelled) moving += d > 150;
    EXPECT_GE(moving, 27) << "cars stuck at junctions";
    for (TrafficCar* c : cars) {
        EXPECT_TRUE(c->object().compare_tag("Vehicle"));
        EXPECT_NEAR(c->transform().up().y, 1.0f, 1e-3f);  // upright
    }
}

TEST_F(TrafficTest, SpawnsAroundThePlayerOutOfViewWithinItsBudgetAndRemovesFarCars) {
    content::CityLayout city;
    ASSERT_TRUE(traffic->set_lanes(content::traffic_lanes(city)));
    TrafficSettings& s = traffic->settings();
    s.budget = 12;
    Object& player = world.create_object("Player");
    player.transform().set_position(city.crossing({1, 1}));
    // The player's camera, looking north along the street.
    Object& eye = world.create_object("Camera");
    eye.transform().set_position(city.crossing({1, 1}) + Vec3{0, 2, 0});
    Camera& camera = eye.add_component<Camera>();
    camera.set_far_clip(1000);
    world.step();  // the camera wakes and is measured before the first car is placed
    traffic->set_player(&player.transform());
    std::vector<Ref<TrafficCar>> seen_before;
    for (int frame = 0; frame < 60; ++frame) {
        world.step();
        for (TrafficCar* c : traffic->cars()) {
            if (std::find(seen_before.begin(), seen_before.end(), c) != seen_before.end()) continue;
            seen_before.emplace_back(c);
            // Just placed (this frame): where it appeared.
            float d = distance(c->transform().position(), player.transform().position());
            EXPECT_GE(d, s.near_radius);
            EXPECT_LE(d, s.spawn_radius + 1);
            Bounds b{c->transform().position(), {2.2f, 1, 2.2f}};
            EXPECT_FALSE(camera.sees(b)) << "a car appeared in view";
            EXPECT_EQ(c->object().parent(), &traffic->object());
        }
        EXPECT_LE(traffic->car_count(), 12);
    }
    EXPECT_EQ(traffic->car_count(), 12);
    // The player drives off to the far corner: the old cars go, new ones come.
    const int spawned_before = traffic->cars_spawned();
    player.transform().set_position(city.crossing({5, 5}));
    run_seconds(3);
    EXPECT_GT(traffic->cars_removed(), 0);
    EXPECT_GT(traffic->cars_spawned(), spawned_before);
    EXPECT_LE(traffic->car_count(), 12);
    for (TrafficCar* c : traffic->cars()) {
        EXPECT_LE(distance(c->transform().position(), player.transform().position()),
                  s.despawn_radius);
    }
    // No player, no new cars.
    traffic->set_player(nullptr);
    const int spawned = traffic->cars_spawned();
    run_seconds(2);
    EXPECT_EQ(traffic->cars_spawned(), spawned);
}

// The positions of the cars after a while, for one seed.
std::vector<Vec3> city_run(std::uint64_t seed) {
    QuietWorld world;
    world.set_seed(seed);
    install_engine(world);
    world.create_object("Ground").add_component<MeshCollider>().set_mesh(test::flat_ground(600));
    auto& traffic = world.create_object("Traffic").add_component<TrafficController>();
    content::CityLayout city;
    traffic.set_lanes(content::traffic_lanes(city));
    traffic.settings().budget = 10;
    Object& player = world.create_object("Player");
    player.transform().set_position(city.crossing({2, 2}));
    traffic.set_player(&player.transform());
    world.run_frames(30 * 20);
    std::vector<Vec3> out;
    for (TrafficCar* c : traffic.cars()) out.push_back(c->transform().position());
    return out;
}

TEST(Traffic, ReplaysTheSameWayForTheSameSeed) {
    auto a = city_run(7), b = city_run(7), c = city_run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(TrafficTest, RefusesABrokenLaneGraphAndKeepsItsLanes) {
    ASSERT_TRUE(traffic->set_lanes(ring_road()));
    TrafficLaneGraph broken = ring_road();
    broken.lanes[2].next = {9};
    EXPECT_FALSE(traffic->set_lanes(broken));
    EXPECT_TRUE(world.log().contains("lane 2 continues into lane 9, which does not exist"));
    broken = ring_road();
    broken.lanes[1].end = broken.lanes[1].start;
    EXPECT_FALSE(traffic->set_lanes(broken));
    EXPECT_EQ(traffic->lanes().lanes.size(), 4u);
    EXPECT_EQ(traffic->spawn_car(7, 10), nullptr);
    EXPECT_TRUE(world.log().contains("no lane 7"));
}

}  // namespace
}  // namespace tg

namespace tg {
namespace {

// The box round a car's way ahead must hold every place the way-following search can find, or
// a car would miss the one in front of it: checked on a grid of places round a corner, for a
// car on the straight, just before the corner and in it.
TEST(LaneRouteBox, HoldsEveryPlaceTheWayAheadReaches) {
    const TrafficLaneGraph graph = ring_road();
    const float kLateral = 2.6f, kReach = 50;
    for (float along : {100.0f, 180.0f, 199.0f, 204.0f}) {
        traffic::LaneRoute way(graph, 0, 7, 12, 3);
        const Vec3 car = Vec3{5, 0, 0} + Vec3{along, 0, 0};
        for (Vec3 at = Vec3{5, 0, 0}; at.x <= car.x; at.x += 1) way.update(at, kReach + 10);
        const traffic::GroundBox box = way.reach_box(car, kReach);
        int found = 0;
        for (float x = 50; x <= 300; x += 0.5f) {
            for (float z = -40; z <= 100; z += 0.5f) {
                const Vec3 p{x, 0, z};
                if (!way.distance_to(car, p, kLateral, kReach)) continue;
                ++found;
                EXPECT_TRUE(box.within(p, kLateral))
                    << "car at " << along << ", place " << x << ", " << z;
            }
        }
        EXPECT_GT(found, 0) << along;
    }
}

}  // namespace
}  // namespace tg
