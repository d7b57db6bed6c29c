/*
 * Drives a single truck over flat ground and checks its speed, braking, steering, inputs and
 * refusal of bad parameters. The TruckTest fixture hands each test a truck already settled on its
 * springs. A test sets the controls, which stay in force until changed, then advances the world
 * with run() or seconds_until() and reads the truck's state. TruckDriveCaseTest reuses the fixture
 * for a table of input combinations, while TruckCreate needs no fixture because no truck comes
 * into being.
 */
#include <cctype>
#include <ostream>
#include "engine/physics/truck_dynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "physics/flat_ground.h"

namespace tg::phys {
namespace {

constexpr float kStep = kFixedStep;

class TruckTest : public ::testing::Test {
  protected:
    TruckTest() {
        add_flat_ground(world, 3000);  // the top speed run covers some 1.7 km
        truck = TruckDynamics::create(world, TruckParams{}, {{0, 0.95f, 0}, {}});
        for (int i = 0; i < 50; ++i) world.step();  // settle on the springs
    }
    // The truck has to be destroyed before the world that holds its body.
    ~TruckTest() override { truck.reset(); }

    // Leaves brake and steering as they are, so a test that braked has to release the brake
    // itself.
    void drive(Gear gear, float throttle) {
        truck->set_engine_on(true);
        truck->set_gear(gear);
        truck->set_throttle(throttle);
    }

    // Seconds until the condition holds, or -1 after `limit` seconds.
    float seconds_until(const std::function<bool()>& done, float limit) {
        for (int i = 1; i <= static_cast<int>(limit / kStep); ++i) {
            world.step();
            if (done()) return i * kStep;
        }
        return -1;
    }

    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) world.step();
    }

    Vec3 position() const { return world.pose(truck->body()).position; }

    PhysicsWorld world;
    std::unique_ptr<TruckDynamics> truck;
};

TEST_F(TruckTest, StandsOnAllWheelsAtRest) {
    EXPECT_TRUE(truck->grounded());
    EXPECT_EQ(truck->wheel_count(), 6);
    for (int i = 0; i < truck->wheel_count(); ++i) {
        EXPECT_NEAR(truck->wheel_pose(i).position.y, 0.52f, 0.01f);
    }
    EXPECT_TRUE(truck->grounded()) << "reading wheel poses keeps the ground contact";
    EXPECT_NEAR(truck->speed_kmh(), 0, 0.05f);
    EXPECT_GT(truck->up().y, 0.999f);
}

// Wheel visuals are posed every frame: that must not cost the next step its grip.
TEST_F(TruckTest, PosingWheelsEveryStepStillDrives) {
    drive(Gear::Forward, 1);
    for (int i = 0; i < 100; ++i) {
        for (int w = 0; w < truck->wheel_count(); ++w) truck->wheel_pose(w);
        world.step();
    }
    EXPECT_GT(truck->speed_kmh(), 10);
}

TEST_F(TruckTest, ReachesFiftyWithinTwelveSecondsAndTopsOutBetween80And110) {
    drive(Gear::Forward, 1);
    float to_fifty = seconds_until([&] { return truck->speed_kmh() >= 50; }, 20);
    // Needed beside the upper limit: a timeout returns -1, which would pass the check for at most
    // 12.
    EXPECT_GT(to_fifty, 0);
    EXPECT_LE(to_fifty, 12);
    run(60);
    float top = truck->speed_kmh();
    EXPECT_GE(top, 80);
    EXPECT_LE(top, 110);
    // Five more seconds may change the speed by no more than 0.5 km/h, which tells a real top
    // speed from one still climbing.
    run(5);
    EXPECT_NEAR(truck->speed_kmh(), top, 0.5f);  // it has settled there
    RecordProperty("zero_to_fifty_s", std::to_string(to_fifty));
    RecordProperty("top_speed_kmh", std::to_string(top));
}

TEST_F(TruckTest, BrakesFromFiftyToRestWithinFortyMetres) {
    drive(Gear::Forward, 1);
    // Stops the test if 50 is never reached, since a braking distance from a lower speed would
    // prove nothing.
    ASSERT_GT(seconds_until([&] { return truck->speed_kmh() >= 50; }, 20), 0);
    truck->set_throttle(0);
    truck->set_brake(1);
    // Taken as the brake goes on, so the distance covers the whole stop.
    Vec3 from = position();
    // Speed is signed, and without abs a truck rolling backwards would count as stopped.
    ASSERT_GT(seconds_until([&] { return std::abs(truck->speed_kmh()) < 0.1f; }, 20), 0);
    float distance_m = distance(from, position());
    EXPECT_LE(distance_m, 40);
    run(2);
    EXPECT_LT(std::abs(truck->speed_kmh()), 0.1f);  // and it stays at rest
    RecordProperty("braking_m", std::to_string(distance_m));
}

TEST_F(TruckTest, ReversesUpToItsReverseLimit) {
    drive(Gear::Reverse, 1);
    run(10);
    EXPECT_LT(truck->speed_kmh(), -10);
    // Reverse speeds are negative, so the result must lie between -10 and the limit plus a
    // tolerance of 1 km/h.
    EXPECT_GT(truck->speed_kmh(), -(TruckParams{}.max_reverse_kmh + 1));
    EXPECT_LT(position().z, -10);
    EXPECT_NEAR(position().x, 0, 0.05f);
}

// One row of inputs with the expected outcome in moves. The name serves both the failure messages
// and the generated test name.
struct DriveCase {
    const char* name;
    bool engine_on;
    Gear gear;
    float throttle;
    float brake;
    bool moves;
    // GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
    // struct.
    friend void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }
};

class TruckDriveCaseTest : public TruckTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(TruckDriveCaseTest, MovesOnlyWithEngineGearAndThrottleAndNoBrake) {
    const DriveCase& c = GetParam();
    // Sets each input directly, because drive() would turn the engine on in every case.
    truck->set_engine_on(c.engine_on);
    truck->set_gear(c.gear);
    truck->set_throttle(c.throttle);
    truck->set_brake(c.brake);
    run(4);
    // The two thresholds lie far apart, above 10 or below 0.2 km/h, so a truck that merely creeps
    // fails either way.
    if (c.moves) {
        EXPECT_GT(truck->speed_kmh(), 10) << c.name;
    } else {
        EXPECT_LT(std::abs(truck->speed_kmh()), 0.2f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TruckDriveCaseTest,
    ::testing::Values(DriveCase{"drive", true, Gear::Forward, 1, 0, true},
                      DriveCase{"engine off", false, Gear::Forward, 1, 0, false},
                      DriveCase{"neutral", true, Gear::Neutral, 1, 0, false},
                      DriveCase{"no throttle", true, Gear::Forward, 0, 0, false},
                      DriveCase{"brake beats throttle", true, Gear::Forward, 1, 1, false}),
    [](const ::testing::TestParamInfo<DriveCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            // Test names allow no spaces, so "engine off" becomes "engine_off". The cast matters
            // because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST_F(TruckTest, NeutralRollsOutSlowlyInsteadOfCoastingForever) {
    drive(Gear::Forward, 1);
    ASSERT_GT(seconds_until([&] { return truck->speed_kmh() >= 30; }, 20), 0);
    truck->set_gear(Gear::Neutral);
    run(10);
    float speed = truck->speed_kmh();
    // Bounded on both sides: ten seconds from 30 km/h must cost some speed, but neutral must not
    // act like a brake.
    EXPECT_LT(speed, 28);
    EXPECT_GT(speed, 20);
}

TEST_F(TruckTest, SteersRightTowardsPositiveXAndLessSoAtSpeed) {
    EXPECT_NEAR(truck->steer_limit_deg(), 35, 0.01f);
    drive(Gear::Forward, 0.4f);
    truck->set_steer(1);
    run(6);
    EXPECT_GT(position().x, 3);
    Vec3 forward = world.pose(truck->body()).rotation * Vec3::forward();
    // On level ground a forward.x of 0.5 means the truck has turned at least 30 degrees from +z
    // towards +x.
    EXPECT_GT(forward.x, 0.5f);
    EXPECT_LT(truck->steer_limit_deg(), 35);
    EXPECT_GT(truck->steer_angle_deg(), 0);
}

TEST_F(TruckTest, MaxEngineTorqueIsReadWriteAndDrivesTheAcceleration) {
    EXPECT_FLOAT_EQ(truck->max_engine_torque(), 1000);
    EXPECT_TRUE(truck->set_max_engine_torque(500));
    EXPECT_FLOAT_EQ(truck->max_engine_torque(), 500);
    // A refused value returns false and leaves the 500 set before, as the read below confirms.
    EXPECT_FALSE(truck->set_max_engine_torque(-1));
    EXPECT_FALSE(truck->set_max_engine_torque(NAN));
    EXPECT_FLOAT_EQ(truck->max_engine_torque(), 500);

    drive(Gear::Forward, 1);
    run(4);
    float weak = truck->speed_kmh();
    truck->set_max_engine_torque(1200);
    float before = truck->speed_kmh();
    run(4);
    // Torque rises from 500 to 1200, a factor of 2.4, so the speed gained in the second four
    // seconds must be more than twice that of the first four from rest.
    EXPECT_GT(truck->speed_kmh() - before, weak * 2.0f);
}

TEST_F(TruckTest, InputsAreClampedAndNonNumbersCountAsZero) {
    // Throttle and brake are held to 0..1 and steering to -1..1, so 3 becomes 1, -2 becomes 0 and
    // -7 becomes -1.
    truck->set_throttle(3);
    truck->set_brake(-2);
    truck->set_steer(-7);
    EXPECT_FLOAT_EQ(truck->throttle(), 1);
    EXPECT_FLOAT_EQ(truck->brake(), 0);
    EXPECT_FLOAT_EQ(truck->steer(), -1);
    // A NaN fails every comparison and would slip through a plain clamp, so it needs its own
    // handling.
    truck->set_throttle(NAN);
    EXPECT_FLOAT_EQ(truck->throttle(), 0);
}

TEST_F(TruckTest, KinematicTruckStandsStillAndDrivesOnWhenReleased) {
    drive(Gear::Forward, 1);
    ASSERT_GT(seconds_until([&] { return truck->speed_kmh() >= 30; }, 20), 0);
    ASSERT_TRUE(world.set_kinematic(truck->body(), true));
    Pose frozen = world.pose(truck->body());
    run(3);
    // Exact equality is intended: a kinematic truck must not drift at all, even with the throttle
    // still open.
    EXPECT_EQ(world.pose(truck->body()).position, frozen.position);
    EXPECT_EQ(world.pose(truck->body()).rotation, frozen.rotation);

    ASSERT_TRUE(world.set_kinematic(truck->body(), false));
    // Read before any step: the speed from before the freeze must not come back on release.
    EXPECT_NEAR(truck->speed_kmh(), 0, 0.01f);
    // Engine, gear and throttle still stand from drive(), so the truck pulls away without new
    // input.
    run(3);
    EXPECT_GT(truck->speed_kmh(), 10);
    EXPECT_GT(position().z, frozen.position.z + 5);
    EXPECT_TRUE(truck->grounded());
}

TEST_F(TruckTest, WheelsStandThroughTriggersAndSkipTheTruckItself) {
    BodyDesc zone;
    zone.colliders = {Collider::box({5, 2, 5})};
    zone.trigger = true;
    // The zone is centred on the spot where the truck stands. If it counted as ground, the wheels
    // would find a surface at another height and the body would move.
    zone.pose.position = {0, 1, 0};
    world.add_body(zone);
    float height = position().y;
    run(2);
    EXPECT_TRUE(truck->grounded());
    EXPECT_NEAR(position().y, height, 0.005f);
}

TEST(TruckCreate, UnusableParamsAreRefusedWithAReason) {
    PhysicsWorld world;
    TruckParams no_drive;
    // Without a driven wheel no engine torque can reach the ground, so such a truck is refused.
    for (WheelParams& w : no_drive.wheels) w.driven = false;
    TruckParams no_mass;
    no_mass.mass = 0;
    for (const TruckParams& params : {no_drive, no_mass}) {
        std::string error;
        // Refusal shows twice, as a null result and as a text in error, and both bad parameter
        // sets have to give both.
        EXPECT_EQ(TruckDynamics::create(world, params, {}, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace tg::phys
