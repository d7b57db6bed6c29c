/*
 * Tows a trailer behind a truck in a small physics world and checks the coupling, the ride through
 * a corner and the parting. Rig builds the world with both vehicles settled but not coupled, so a
 * test that tows has to call couple() first. tow_through_corner() then repeats one cycle:
 * PathFollower turns the truck's pose into steering, throttle and brake, the world steps once, and
 * the new poses are folded into a CornerResult. The tests judge those extremes, or compare the
 * recorded traces of two runs.
 */
#include "engine/physics/trailer_dynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/truck_dynamics.h"
#include "physics/flat_ground.h"

namespace tg::phys {
namespace {

// Zero along +z and growing towards +x, so a forward of {1, 0, 0} gives atan2(1, 0) = 90 degrees.
float yaw_deg(Vec3 forward) {
    return std::atan2(forward.x, forward.z) * kRadToDeg;
}

// A truck at the origin heading +z, its trailer standing on its legs right behind it with the
// kingpin over the fifth wheel, both settled.
struct Rig {
    PhysicsWorld world;
    std::unique_ptr<TruckDynamics> truck;
    std::unique_ptr<TrailerDynamics> trailer;

    Rig() {
        add_flat_ground(world, 1000);
        truck = TruckDynamics::create(world, TruckParams{}, {{0, 0.95f, 0}, {}});
        TrailerParams params;
        // Subtracting the kingpin's local offset puts the kingpin on the hitch point, which works
        // without a rotation because the trailer is created unturned. The extra 5 cm let it drop
        // onto its legs.
        Vec3 at = truck->hitch_point_world() - params.kingpin + Vec3{0, 0.05f, 0};
        trailer = TrailerDynamics::create(world, params, {at, {}});
        run(3);
    }
    // Both vehicles have to go while the world still exists; it is declared first and so outlives
    // them.
    ~Rig() {
        trailer.reset();
        truck.reset();
    }
    void run(float seconds) {
        // The cast drops a fraction of a step, so a run is never longer than asked for.
        for (int i = 0; i < static_cast<int>(seconds / kFixedStep); ++i) world.step();
    }
    Pose truck_pose() const { return world.pose(truck->body()); }
    Pose trailer_pose() const { return world.pose(trailer->body()); }
};

// What a city turn asks of the rig: straight up +z, a right-hand quarter circle of radius 12,
// then straight along +x.
std::vector<Vec3> city_corner() {
    std::vector<Vec3> path;
    for (float z = 0; z < 40; z += 0.25f) path.push_back({0, 0, z});
    for (float a = 0; a < 90; a += 1) {
        // The circle's centre is (12, 40): a = 0 gives (0, 40), where the first straight ends, and
        // a = 89 gives about (11.8, 52), just short of the next one. Points lie some 0.21 m apart,
        // close to the 0.25 m of the straights.
        path.push_back({12 - 12 * std::cos(a * kDegToRad), 0, 40 + 12 * std::sin(a * kDegToRad)});
    }
    for (float x = 12; x < 150; x += 0.25f) path.push_back({x, 0, 52});
    return path;
}

// Pure pursuit from the middle of the rear axles, with a simple speed hold.
class PathFollower {
  public:
    PathFollower(std::vector<Vec3> path, float speed_kmh)
        : path_(std::move(path)), speed_kmh_(speed_kmh) {}

    // Meant to be called once before each world step; the controls it sets act on that step.
    void drive(TruckDynamics& truck, const Pose& pose) {
        Vec3 rear = pose.position + pose.rotation * Vec3{0, 0, -kRearAxle};
        // The path lies at height 0, so flattening the point makes the distances below purely
        // horizontal.
        rear.y = 0;
        // Moves on only while the following point is nearer. The index is kept between calls and
        // never goes back, so the truck cannot be drawn to a stretch it has already passed.
        while (next_ + 1 < path_.size() &&
               distance(path_[next_ + 1], rear) < distance(path_[next_], rear)) {
            ++next_;
        }
        // Picks the first point at least the look-ahead away, or the last point when the path runs
        // out.
        size_t aim = next_;
        while (aim + 1 < path_.size() && distance(path_[aim], rear) < kLookAhead) ++aim;
        Vec3 to = path_[aim] - rear;
        Vec3 f = pose.rotation * Vec3::forward();
        // Signed angle from the heading to the target, positive to the right: heading (0, 1) in x
        // and z with a target at (1, 1) gives atan2(1, 1) = 45 degrees.
        float alpha = std::atan2(f.z * to.x - f.x * to.z, f.x * to.x + f.z * to.z);
        // Wheel angle of the arc through the target. For alpha = 30 degrees it is atan(2 * 3.85 *
        // 0.5 / 6), about 32.7 degrees.
        float wheel_deg = std::atan(2 * kWheelbase * std::sin(alpha) / kLookAhead) * kRadToDeg;
        // Steering is a share of the current limit, which shrinks with speed, so the limit is read
        // afresh on each call.
        truck.set_steer(wheel_deg / truck.steer_limit_deg());
        float v = truck.speed_kmh();
        // With a target of 20, a speed of 18 gives throttle 0.6 and 22 gives brake 0.3. Between 20
        // and 21 neither acts, which keeps the two from fighting each other.
        truck.set_throttle(std::clamp((speed_kmh_ - v) * 0.3f, 0.0f, 1.0f));
        truck.set_brake(std::clamp((v - speed_kmh_ - 1) * 0.3f, 0.0f, 1.0f));
    }

  private:
    static constexpr float kRearAxle = 1.65f;
    static constexpr float kWheelbase = 3.85f;
    static constexpr float kLookAhead = 6.0f;
    std::vector<Vec3> path_;
    float speed_kmh_;
    size_t next_ = 0;
};

// The defaults are the starting points of the running extremes: the errors can only grow from 0
// and min_up can only fall from 1.
struct CornerResult {
    float max_hitch_error = 0;
    float min_up = 1;
    float max_yaw_difference = 0;
    float max_yaw_difference_after = 0;  // once the truck is 18 m out of the corner
    Vec3 truck_end;
    Vec3 trailer_end;
    std::vector<float> trace;  // poses along the way, for the determinism test
};

CornerResult tow_through_corner(Rig& rig, float speed_kmh) {
    CornerResult r;
    PathFollower follower(city_corner(), speed_kmh);
    rig.truck->set_engine_on(true);
    rig.truck->set_gear(Gear::Forward);
    // The step limit ends the loop even if the rig gets stuck; the caller notices through
    // truck_end.
    for (int step = 0; step < 2500 && rig.truck_pose().position.x < 70; ++step) {
        follower.drive(*rig.truck, rig.truck_pose());
        rig.world.step();
        Pose t = rig.truck_pose();
        Pose p = rig.trailer_pose();
        // A lost coupling has no error to report and counts as 1 m, far above the 5 cm the corner
        // test allows.
        r.max_hitch_error = std::max(r.max_hitch_error, rig.trailer->hitch_error().value_or(1));
        r.min_up = std::min({r.min_up, rig.truck->up().y, rig.trailer->up().y});
        float diff = std::abs(delta_angle(yaw_deg(p.rotation * Vec3::forward()),
                                          yaw_deg(t.rotation * Vec3::forward())));
        r.max_yaw_difference = std::max(r.max_yaw_difference, diff);
        if (t.position.x > 30)
            r.max_yaw_difference_after = std::max(r.max_yaw_difference_after, diff);
        for (float f : {t.position.x, t.position.z, t.rotation.y, p.position.x, p.position.z})
            r.trace.push_back(f);
    }
    r.truck_end = rig.truck_pose().position;
    r.trailer_end = rig.trailer_pose().position;
    return r;
}

TEST(Trailer, StandsOnItsLegsWithTheKingpinAtFifthWheelHeight) {
    Rig rig;
    EXPECT_FALSE(rig.trailer->coupled());
    EXPECT_TRUE(rig.trailer->legs_down());
    EXPECT_GT(rig.trailer->up().y, 0.999f);
    EXPECT_LT(distance(rig.trailer->kingpin_world(), rig.truck->hitch_point_world()), 0.05f);
    // This asks for an empty optional, not for an error of zero.
    EXPECT_FALSE(rig.trailer->hitch_error());
}

TEST(Trailer, CouplesToAFrozenTruckWithoutAJumpAndIsPulledWhenReleased) {
    Rig rig;
    // With the truck held still, any movement of the trailer in the next step comes from the
    // coupling itself.
    ASSERT_TRUE(rig.world.set_kinematic(rig.truck->body(), true));
    Pose before = rig.trailer_pose();
    ASSERT_TRUE(rig.trailer->couple(*rig.truck));
    // Read before any step, so couple() itself has to leave the two points together.
    EXPECT_LT(*rig.trailer->hitch_error(), 1e-5f);
    rig.world.step();
    EXPECT_LT(distance(rig.trailer_pose().position, before.position), 0.01f);
    EXPECT_FALSE(rig.trailer->legs_down());
    rig.run(1);
    EXPECT_LT(*rig.trailer->hitch_error(), 0.05f);
    EXPECT_EQ(rig.trailer->truck(), rig.truck.get());
    EXPECT_EQ(rig.truck->trailer(), rig.trailer.get());

    ASSERT_TRUE(rig.world.set_kinematic(rig.truck->body(), false));
    rig.truck->set_engine_on(true);
    rig.truck->set_gear(Gear::Forward);
    rig.truck->set_throttle(1);
    float start_z = rig.trailer_pose().position.z;
    rig.run(8);
    EXPECT_GT(rig.trailer_pose().position.z, start_z + 10);
    EXPECT_LT(*rig.trailer->hitch_error(), 0.05f);
}

TEST(Trailer, TowsThroughANinetyDegreeCityCornerAtTwentyWithoutRollingOrJackKnifing) {
    Rig rig;
    ASSERT_TRUE(rig.trailer->couple(*rig.truck));
    CornerResult r = tow_through_corner(rig, 20);
    // The tow loop stops at x = 70, so a smaller value here means it ran out of steps.
    EXPECT_GT(r.truck_end.x, 69);  // it made the turn and drove on
    EXPECT_NEAR(r.truck_end.z, 52, 1.0f);
    EXPECT_NEAR(r.trailer_end.z, 52, 1.0f);
    // An up.y of 0.8 is a lean of about 37 degrees.
    EXPECT_GT(r.min_up, 0.8f);
    EXPECT_LT(r.max_yaw_difference, 60);
    EXPECT_LT(r.max_yaw_difference_after, 60);
    EXPECT_LT(r.max_yaw_difference_after, 5);  // the trailer straightens out behind the truck
    EXPECT_LT(r.max_hitch_error, 0.05f);
    RecordProperty("corner_max_hitch_error_m", std::to_string(r.max_hitch_error));
    RecordProperty("corner_max_yaw_difference_deg", std::to_string(r.max_yaw_difference));
}

TEST(Trailer, TwoIdenticalTowsAreBitwiseEqual) {
    Rig first_rig;
    Rig second_rig;
    first_rig.trailer->couple(*first_rig.truck);
    second_rig.trailer->couple(*second_rig.truck);
    std::vector<float> a = tow_through_corner(first_rig, 25).trace;
    std::vector<float> b = tow_through_corner(second_rig, 25).trace;
    // Must stop the test on a mismatch, because memcmp below reads a.size() floats from both
    // buffers.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(Trailer, DecoupledTrailerStandsOnItsLegsAsTheTruckDrivesAway) {
    Rig rig;
    ASSERT_TRUE(rig.trailer->couple(*rig.truck));
    rig.run(1);
    rig.trailer->decouple();
    EXPECT_FALSE(rig.trailer->coupled());
    // Parting has to clear the link on the truck's side as well as the trailer's.
    EXPECT_EQ(rig.truck->trailer(), nullptr);
    EXPECT_FALSE(rig.trailer->hitch_error());
    rig.truck->set_engine_on(true);
    rig.truck->set_gear(Gear::Forward);
    rig.truck->set_throttle(0.5f);
    Vec3 parked = rig.trailer_pose().position;
    rig.run(6);
    EXPECT_TRUE(rig.trailer->legs_down());
    // The trailer stays within 10 cm while the truck gets past z = 10, so nothing is left pulling
    // on it.
    EXPECT_LT(distance(rig.trailer_pose().position, parked), 0.1f);
    EXPECT_GT(rig.trailer->up().y, 0.995f);
    EXPECT_GT(rig.truck_pose().position.z, 10);
}

TEST(Trailer, RefusesASecondCouplingAndLetsGoWhenItsTruckIsDestroyed) {
    Rig rig;
    auto spare = TrailerDynamics::create(rig.world, TrailerParams{}, {{20, 2, 0}, {}});
    ASSERT_TRUE(rig.trailer->couple(*rig.truck));
    // Two different refusals: this trailer already has a truck, and in the next line the truck
    // already has a trailer.
    EXPECT_FALSE(rig.trailer->couple(*rig.truck));
    EXPECT_FALSE(spare->couple(*rig.truck));
    EXPECT_NE(spare->last_error().find("already"), std::string::npos);
    EXPECT_FALSE(rig.world.remove_body(rig.truck->body()));  // the truck owns its body

    // Destroyed while still coupled: the trailer has to drop its link and lower its legs without a
    // call to decouple().
    rig.truck.reset();
    EXPECT_FALSE(rig.trailer->coupled());
    EXPECT_TRUE(rig.trailer->legs_down());
    rig.run(2);
    EXPECT_GT(rig.trailer->up().y, 0.99f);
}

}  // namespace
}  // namespace tg::phys
