// The level triggers as the gameplay scene places them: the angry voice when the truck runs
// into a building or a traffic car, and a barrier that closes again behind a traffic car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/gameplay/gameplay_scene.h"
#include "level/autopilot.h"
#include "level/level_triggers.h"
#include "level_fixture.h"
#include "platform/audio.h"
#include "platform/traffic.h"

namespace tg::test {
namespace {

class CityObstacles : public LevelFixture {
  protected:
    int angry_voices() {
        int n = 0;
        for (const AudioLogEntry& e : AudioSystem::of(world).play_log()) {
            n += e.source == "VO" && e.clip.starts_with("AngryVO");
        }
        return n;
    }
    // Puts the truck at rest at `at`, heading along `heading`.
    void put_truck(Vec3 at, Vec3 heading) {
        Object& target = world.create_object("Target");
        target.transform().set_position(at);
        target.transform().set_rotation(Quat::look_rotation(heading.normalized()));
        ASSERT_FALSE(teleport_player(world, target).has_value());
        world.destroy(target);
        world.step();
    }
    Rigidbody& truck_body() {
        return *manager().SelectedPlayerTruck->get_component<VehicleController>()->rigidbody();
    }
    TrafficController& traffic() { return *manager().TrafficComponentObject; }

    // The lane through `point` and how far along it the point lies.
    std::pair<int, float> lane_through(Vec3 point) {
        const auto& lanes = traffic().lanes().lanes;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            Vec3 run = lanes[i].end - lanes[i].start;
            run.y = 0;
            const float length = run.length();
            Vec3 to_point = point - lanes[i].start;
            to_point.y = 0;
            const float along = dot(to_point, run) / length;
            const Vec3 off = to_point - run * (along / length);
            if (along > 0 && along < length && off.length() < 1.0f) return {int(i), along};
        }
        return {-1, 0};
    }
};

TEST_F(CityObstacles, RunningIntoABuildingBringsTheAngryVoice) {
    start_level(0);
    drive_off();
    run_seconds(8);  // the level's spoken instruction has ended: the voice is free
    // The building with the easternmost wall faces open ground.
    const auto& buildings = content::gameplay_content(world).city().buildings();
    const auto& b = *std::max_element(buildings.begin(), buildings.end(), [](auto& x, auto& y) {
        return x.center.x + x.half_extents.x < y.center.x + y.half_extents.x;
    });
    const Vec3 wall{b.center.x + b.half_extents.x, 0, b.center.z};
    put_truck(wall + Vec3{12, 0.2f, 0}, {-1, 0, 0});
    const int before = angry_voices();
    truck_body().set_velocity({-8, 0, 0});
    run_seconds(2);
    EXPECT_GE(lines("Collisision accure"), 1);
    EXPECT_EQ(angry_voices(), before + 1);
}

TEST_F(CityObstacles, TrafficCarsAreWatchedAndABarrierClosesBehindOne) {
    start_level(0);
    drive_off();
    BarrierController* barrier = world.find_object_of_type<BarrierController>();
    ASSERT_NE(barrier, nullptr);
    const Vec3 at = barrier->object().transform().position();
    const Vec3 spawn = manager().SelectedPlayerTruck->transform().position();
    const Vec3 forward = manager().SelectedPlayerTruck->transform().forward();
    put_truck(at, forward);  // the truck opens it
    ASSERT_EQ(lines("ASD"), 1);
    put_truck(spawn, forward);
    ASSERT_TRUE(barrier->SingleTimer);

    const auto [lane, along] = lane_through(at);
    ASSERT_GE(lane, 0) << "the barrier stands across a traffic lane";
    TrafficCar* car = traffic().spawn_car(lane, along);
    ASSERT_NE(car, nullptr);
    world.step();
    EXPECT_EQ(car->object().layer(), kBarrierAndHornLayer);
    EXPECT_NE(car->get_component<CollissionDetection>(), nullptr);
    EXPECT_TRUE(run_until([&] { return lines("FGH") > 0; }, 15)) << "the car drove out of it";
    EXPECT_FALSE(barrier->SingleTimer) << "closed again, ready for the truck";
}

}  // namespace
}  // namespace tg::test
