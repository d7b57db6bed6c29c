// Barriers, the torque-boost zones and SnapOnTrigger, with real triggers.
#include <gtest/gtest.h>

#include "content/startup/audio_content.h"
#include "content/gameplay/level_props.h"
#include "driving_aids_fixture.h"
#include "level/level_triggers.h"
#include "platform/audio.h"

namespace tg::test {
namespace {

using LevelTriggers = DrivingAids;

// Moves bodies into and out of the level's trigger volumes and checks what the props leave behind:
// log lines, arm angles, engine torque, positions, destroyed objects and played clips. Each test
// builds its props and its own bodies, whose layer or tag decides whether a prop reacts, and
// effects that take time are checked after run_seconds. Log and play history pile up within a
// test, so counts are compared with an earlier count or taken as totals. yaw_of measures how far a
// barrier arm is from its open pose, so a result near zero means open.
float yaw_of(Object& arm) {
    return angle_between(arm.transform().local_rotation(), Quat::euler({0, 90, -180}));
}

// Layer 8 opens the barrier and layer 11 closes and re-arms it. Between the two, further layer-8
// entries are ignored.
TEST_F(LevelTriggers, BarrierOpensOnceForTwoEntriesAndReArmsWhenLayerElevenLeaves) {
    Object& barrier = world.instantiate(*content::barrier_template(8), {0, 0, 0}, {});
    Object& arm = *barrier.find_descendant("Barrier");
    Object& truck = probe("Truck", 8, {0, 1, -30});
    Object& other = probe("Layer11", 11, {30, 1, 0});
    world.step();

    // Enter, leave, enter again: the second entry comes before any re-arming, so "ASD" stays at
    // one line.
    move(truck, {0, 1, 0});
    move(truck, {0, 1, -30});
    move(truck, {0, 1, 0});
    EXPECT_EQ(lines("ASD"), 1);
    run_seconds(1.1);
    EXPECT_LT(yaw_of(arm), 0.5f);

    // Once layer 11 has gone in and out, SingleTimer is clear and the arm turns back to yaw 0,
    // although the truck still stands in the trigger.
    move(other, {0, 1, 0});
    move(other, {30, 1, 0});
    EXPECT_EQ(lines("FGH"), 1);
    EXPECT_FALSE(barrier.get_component<BarrierController>()->SingleTimer);
    run_seconds(1.1);
    EXPECT_LT(angle_between(arm.transform().local_rotation(), Quat::euler({0, 0, -180})), 0.5f);

    // The truck has been inside since its second entry, so it must leave first to make a new one.
    move(truck, {0, 1, -30});
    move(truck, {0, 1, 0});
    EXPECT_EQ(lines("ASD"), 2);
}

class TorqueZones : public DrivingAids {
  protected:
    // The zones are 10 wide and centred on x = 0 and x = 6, so they cover -5 to 5 and 1 to 11 and
    // overlap from 1 to 5. The real truck at z = 80 is outside both, yet its torque is the one
    // that changes.
    TorqueZones() {
        // The player's truck stands aside; a layer-8 probe stands in for it in the zones.
        truck = world.instantiate(truck_template("Truck"), {0, 0, 80}, {})
                    .get_component<VehicleController>();
        world.instantiate(*content::torque_zone_template({10, 4, 10}), {0, 0, 0}, {});
        world.instantiate(*content::torque_zone_template({10, 4, 10}), {6, 0, 0}, {});
        world.step();
    }

    VehicleController* truck = nullptr;
};

// A zone saves the torque it finds on entry and writes it back on exit. In the third case the
// first zone saves the truck's own value and the second saves 1200; leaving the first restores the
// own value, then leaving the second puts 1200 back for good.
TEST_F(TorqueZones, OverlappingZonesEachRestoreWhatTheySaved) {
    const float own = truck->max_engine_torque();
    struct Case {
        const char* what;
        std::vector<float> path;  // x positions: -3 first zone, 3 both, 9 second, 30 none
        float after;
    };
    const Case cases[] = {
        {"in and out of one zone", {-3, -30}, own},
        {"the second zone left first", {-3, 3, -3, -30}, own},
        {"the first zone left first: the second restores the boost", {-3, 3, 9, 30}, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case can end boosted, and the next one's zones would then save 1200 as if it were the
        // truck's own torque.
        truck->set_max_engine_torque(own);
        Object& driver = probe("Driver", 8, {-30, 1, 0});
        world.step();
        for (float x : c.path) {
            move(driver, {x, 1, 0});
            // Inside both zones the torque is still 1200: the boost is a set value and does not
            // stack.
            if (x == 3) {
                EXPECT_FLOAT_EQ(truck->max_engine_torque(), 1200);
            }
        }
        EXPECT_FLOAT_EQ(truck->max_engine_torque(), c.after);
        world.destroy(driver);
        world.step();
    }
    // Traffic changes nothing.
    truck->set_max_engine_torque(own);
    // At x = 3 the car is in both zones at once, so one move checks that neither reacts to it.
    Object& car = probe("TrafficCar", 0, {-30, 1, 0}, "Vehicle");
    move(car, {3, 1, 0});
    EXPECT_FLOAT_EQ(truck->max_engine_torque(), own);
}

// Both probes are on layer 8 and differ only in their tag, so the tag alone decides.
TEST_F(LevelTriggers, SnapOnTriggerMovesOnlyForTheTruckCollidersTag) {
    Object& snap =
        world.instantiate(*content::snap_on_trigger_template({0, 0, 1}, {4, 4, 4}), {0, 2, 0}, {});
    Object& child = *snap.find_descendant("childToSnap");
    Object& wrong = probe("Body", 8, {30, 2, 0}, "Player");
    Object& pap = probe("PAP", 8, {30, 2, 0}, "PAP");
    world.step();

    move(wrong, {0.5f, 2, 0.5f});
    EXPECT_EQ(snap.transform().position(), (Vec3{0, 2, 0}));

    // The check is on the child, not the root: childToSnap has to land on the position of the
    // collider that entered.
    move(pap, {1, 2.5f, -1});
    EXPECT_LT(distance(child.transform().position(), {1, 2.5f, -1}), 1e-4f);
}

TEST_F(LevelTriggers, APoleFallsForThePlayerAndIsGoneTenSecondsLater) {
    // Held as a Ref because the pole is destroyed during the test; the Ref then tests false, where
    // a plain reference would dangle.
    Ref<Object> pole = world.instantiate(*content::pole_template(), {0, 0, 0}, {});
    Object& car = probe("TrafficCar", 0, {30, 1, 0}, "Vehicle");
    Object& truck = probe("Truck", 8, {-30, 1, 0}, "Player");
    world.step();
    move(car, {0.6f, 1, 0});
    EXPECT_TRUE(pole->get_component<Rigidbody>()->is_kinematic());
    // Turning kinematic off hands the pole to physics, which is what lets it fall.
    move(truck, {-0.6f, 1, 0});
    EXPECT_FALSE(pole->get_component<Rigidbody>()->is_kinematic());
    // The two waits bracket the ten seconds: still there after 9.9, gone after 10.1.
    run_seconds(9.9);
    EXPECT_TRUE(pole);
    run_seconds(0.2);
    EXPECT_FALSE(pole);
}

TEST_F(LevelTriggers, HornZoneSoundsForTheTruckAndLayerElevenOnly) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "ZoneHorn";
    clip->length = 1;
    world.instantiate(*content::horn_trigger_template(clip), {0, 0, 0}, {});
    auto horns = [&] {
        int n = 0;
        for (const AudioLogEntry& e : AudioSystem::of(world).play_log()) n += e.clip == "ZoneHorn";
        return n;
    };
    // Pairs of layer and the number of new horn plays expected. The play log keeps earlier rounds,
    // hence the comparison with the count before the move.
    for (const auto& [layer, sounds] : {std::pair{0, 0}, std::pair{8, 1}, std::pair{11, 1}}) {
        SCOPED_TRACE(layer);
        Object& body = probe("Body", layer, {30, 1, 0});
        world.step();
        const int before = horns();
        move(body, {0, 1, 0});
        EXPECT_EQ(horns(), before + sounds);
        world.destroy(body);
        world.step();
    }
}

TEST_F(LevelTriggers, HittingAWatchedObjectBringsTheAngryVoiceForTheTruckOnly) {
    content::build_audio_manager(world);
    for (const int layer : {8, 0}) {
        SCOPED_TRACE(layer);
        // Each layer gets its own wall, 20 apart, so the second body cannot touch what the first
        // one hit.
        const float x = layer == 8 ? 0.f : 20.f;
        Object& wall = world.create_object("Wall");
        wall.transform().set_position({x, 0.5f, 0});
        wall.add_component<BoxCollider>();
        wall.add_component<CollissionDetection>();
        Object& body = world.create_object("Body");
        body.set_layer(layer);
        // The body starts 2 above the wall's centre and drops onto it under gravity, so this is a
        // real collision rather than a trigger entry.
        body.transform().set_position({x, 2.5f, 0});
        body.add_component<Rigidbody>();
        body.add_component<BoxCollider>();
        const int before = lines("Collisision accure");
        run_seconds(1.5);
        EXPECT_EQ(lines("Collisision accure"), before + (layer == 8 ? 1 : 0));
    }
    // Counted over both rounds: the single angry clip belongs to the layer-8 hit, and the layer-0
    // hit adds none.
    int angry = 0;
    for (const AudioLogEntry& e : AudioSystem::of(world).play_log()) {
        angry += e.source == "VO" && e.clip.starts_with("AngryVO");
    }
    EXPECT_EQ(angry, 1);
}

}  // namespace
}  // namespace tg::test
