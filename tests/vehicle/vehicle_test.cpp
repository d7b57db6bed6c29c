/*
 * Drives trucks and trailers through the physics, frame by frame, and checks speed, coupling,
 * driver input, lights and the camera. Each test starts with a fresh world that holds just flat
 * ground, builds its vehicles from templates and lets time pass by stepping the world, thirty
 * steps to a second. Control reaches a truck in two ways: keys queued on the input state, which
 * count from the next step, or the truck's own setters after player_input is turned off. The truck
 * drives off only with its engine on and a gear chosen. Coupling happens by contact of the attach
 * points, by message or by a direct call, and is read back from the trailer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/install.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "support/flat_ground.h"

namespace tg {
namespace {

// world is declared last but is constructed before the constructor body runs, so the body can use
// it. The engine is installed before the first object is made. References handed out by the
// helpers belong to the world and are good only as long as their object exists.
class Driving : public ::testing::Test {
  protected:
    Driving() {
        install_engine(world);
        Object& ground = world.create_object("Ground");
        ground.add_component<MeshCollider>().set_mesh(test::flat_ground(1500));
    }

    // The template must carry a VehicleController, since the result is dereferenced straight away.
    VehicleController& spawn_truck(Vec3 at = {}) {
        Object& truck = world.instantiate(truck_template("Truck"), at, Quat{});
        return *truck.get_component<VehicleController>();
    }

    // The offset is 1.6 + 3.8 = 5.4 m along world z, whatever way the truck is turned, so it fits
    // a truck facing +z. The trailer has to be spawned before the truck is turned or driven.
    TrailerController& spawn_trailer_behind(VehicleController& truck) {
        // Kingpin over the fifth wheel, the trailer on its legs a few centimetres up.
        Vec3 at = truck.transform().position() + Vec3{0, 0.05f, -1.6f - 3.8f};
        Object& trailer = world.instantiate(trailer_template("Trailer"), at, Quat{});
        return *trailer.get_component<TrailerController>();
    }

    // Part frames are dropped: seconds(0.5f) makes 15 steps.
    void seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 30); ++i) world.step();
    }
    // Steps first and asks afterwards, so a success is at least 1/30 s: done after 90 steps
    // returns 3. Running into the limit returns -1, which would pass a plain upper bound, so
    // callers check for more than 0 as well.
    float seconds_until(const std::function<bool()>& done, float limit) {
        for (int i = 1; i <= static_cast<int>(limit * 30); ++i) {
            world.step();
            if (done()) return i / 30.0f;
        }
        return -1;
    }

    World world;
};

TEST_F(Driving, KeyboardThrottleTakesTheTruckToFiftyWithinTwelveSeconds) {
    VehicleController& truck = spawn_truck();
    seconds(1);  // settle on the springs
    EXPECT_TRUE(truck.grounded());
    EXPECT_NEAR(truck.transform().position().y, 0, 0.1f) << "the origin is on the ground";
    EXPECT_EQ(VehicleSceneManager::active_player_vehicle(world), &truck);

    // One queued press holds the key for the rest of the test. The first two seconds show that the
    // throttle alone does not move the truck.
    Input::of(world).queue_key("throttle", true);
    seconds(2);
    EXPECT_NEAR(truck.speed_kmh(), 0, 0.1f) << "engine off, neutral";
    truck.set_engine_on(true);
    truck.set_gear(Gear::Forward);
    // The limit lies well above the twelve seconds allowed, so a truck that is a little slow
    // reports its real time instead of -1.
    float to_fifty = seconds_until([&] { return truck.speed_kmh() >= 50; }, 20);
    EXPECT_GT(to_fifty, 0);
    EXPECT_LE(to_fifty, 12);
    RecordProperty("zero_to_fifty_s", std::to_string(to_fifty));
    EXPECT_GT(truck.transform().position().z, 50) << "the transform follows the body";
}

TEST_F(Driving, AKinematicTruckStandsStillAndDrivesOnWhenReleased) {
    VehicleController& truck = spawn_truck();
    truck.rigidbody()->set_kinematic(true);
    truck.set_engine_on(true);
    truck.set_gear(Gear::Forward);
    Input::of(world).queue_key("throttle", true);
    seconds(3);
    // Taken after three seconds of full throttle and compared exactly below, so even a slight
    // creep fails the test.
    Vec3 parked = truck.transform().position();
    seconds(2);
    EXPECT_EQ(truck.transform().position(), parked);
    EXPECT_EQ(truck.speed_kmh(), 0);

    // Key, engine and gear are still set from before, so releasing the body is enough to make the
    // truck drive.
    truck.rigidbody()->set_kinematic(false);
    seconds(3);
    EXPECT_GT(truck.speed_kmh(), 10);
    EXPECT_GT(truck.transform().position().z, parked.z + 5);
}

TEST_F(Driving, TorqueIsReadAndWrittenAndBadValuesAreRefused) {
    VehicleController& truck = spawn_truck();
    EXPECT_EQ(truck.max_engine_torque(), 1000);
    truck.set_max_engine_torque(1200);
    // Six frames pass so that the new torque is shown to outlast the truck's own updates.
    seconds(0.2f);
    EXPECT_EQ(truck.max_engine_torque(), 1200);
    // A refused value leaves the last good one in place and reports through the world's log.
    truck.set_max_engine_torque(-1);
    EXPECT_EQ(truck.max_engine_torque(), 1200);
    EXPECT_TRUE(world.log().contains("maximum engine torque must be zero or more"));
}

// Pure pursuit from the rear axles with a speed hold: a driver for the corner test.
void drive_along(VehicleController& truck, const std::vector<Vec3>& path, std::size_t& next,
                 float speed_kmh) {
    const Transform& t = truck.transform();
    // The point steered along the path is 1.65 m behind the truck's origin. Its height is dropped
    // so that distances are measured on the ground.
    Vec3 rear = t.position() + t.rotation() * Vec3{0, 0, -1.65f};
    rear.y = 0;
    // next moves forward while the following point is nearer and does not go back. The caller
    // keeps it between frames and starts it at 0.
    while (next + 1 < path.size() && distance(path[next + 1], rear) < distance(path[next], rear))
        ++next;
    // Looks ahead from the nearest point to the first one at least 8 m away, or to the last point
    // when the path runs out.
    std::size_t aim = next;
    while (aim + 1 < path.size() && distance(path[aim], rear) < 8) ++aim;
    Vec3 to = path[aim] - rear;
    Vec3 f = t.forward();
    // The signed angle on the ground from the truck's heading to the aim point, positive to the
    // right. Facing +z with the target at (1, 0, 1), it is atan2(1, 1), or 45 degrees.
    float alpha = std::atan2(f.z * to.x - f.x * to.z, f.x * to.x + f.z * to.z);
    // Gives the wheel angle for an arc through the aim point, with a 3.85 m wheelbase and 8 m
    // look-ahead. For alpha = 30 degrees, atan(2 * 3.85 * 0.5 / 8) is about 25.7 degrees.
    float wheel_deg = std::atan(2 * 3.85f * std::sin(alpha) / 8) * kRadToDeg;
    // set_steering takes a share of full lock, not degrees.
    truck.set_steering(wheel_deg / truck.spec.max_steer_deg);
    float v = truck.speed_kmh();
    // Throttle grows with the missing speed and brake starts 2 km/h above the target, so the two
    // do not act together. With a target of 20, a speed of 18 gives throttle 0.6, 21 gives
    // neither, and 24 gives brake 0.4.
    truck.set_throttle(std::clamp((speed_kmh - v) * 0.3f, 0.0f, 1.0f));
    truck.set_brake(std::clamp((v - speed_kmh - 2) * 0.2f, 0.0f, 1.0f));
}

TEST_F(Driving, AttachTrailerCouplesAndTowsThroughACityCorner) {
    VehicleController& truck = spawn_truck();
    TrailerController& trailer = spawn_trailer_behind(truck);
    // The two attach points meet at once; let the message alone couple this time.
    trailer.object()
        .find_descendant("AttachPoint")
        ->get_component<TrailerAttachPoint>()
        ->attach_on_contact = false;
    seconds(2);
    EXPECT_FALSE(trailer.attached());
    // std::any gives back only the exact type put in, so the truck is wrapped in a Ref here and
    // not passed as a plain reference or pointer.
    trailer.object().send_message("AttachTrailer", std::any(Ref<VehicleController>(truck)));
    world.step();
    ASSERT_TRUE(trailer.attached());
    EXPECT_EQ(truck.trailer(), &trailer);

    // From here the setters in drive_along steer the truck, not the input state.
    truck.player_input = false;
    truck.set_engine_on(true);
    truck.set_gear(Gear::Forward);
    std::vector<Vec3> path;
    // The path runs straight to z = 40, turns right on a quarter circle of radius 12 around (12,
    // 40), then follows +x at z = 52. One degree of the arc is about 0.21 m, close to the 0.25 m
    // spacing of the straights.
    for (float z = 0; z < 40; z += 0.25f) path.push_back({0, 0, z});
    for (float a = 0; a < 90; a += 1)
        path.push_back({12 - 12 * std::cos(a * kDegToRad), 0, 40 + 12 * std::sin(a * kDegToRad)});
    for (float x = 12; x < 120; x += 0.25f) path.push_back({x, 0, 52});
    std::size_t next = 0;
    float worst_hitch = 0, lowest_up = 1;
    for (int frame = 0; frame < 30 * 30; ++frame) {
        drive_along(truck, path, next, 20);
        world.step();
        // An uncoupled trailer has no hitch error and counts as 1 m, far over the limit, so losing
        // it on the way fails the test.
        worst_hitch = std::max(worst_hitch, trailer.hitch_error().value_or(1));
        // The y of the up vector is 1 when upright and 0 on its side; 0.95 allows a lean of about
        // 18 degrees.
        lowest_up = std::min(lowest_up, trailer.transform().up().y);
    }
    EXPECT_GT(truck.transform().position().x, 40) << "round the corner and away along +x";
    EXPECT_NEAR(truck.transform().position().z, 52, 1.5f);
    EXPECT_LT(worst_hitch, 0.05f);
    EXPECT_GT(lowest_up, 0.95f) << "never tipped over";
    Vec3 along = trailer.transform().forward();
    EXPECT_GT(along.x, 0.95f) << "the trailer lines up behind the truck again";
    RecordProperty("worst_hitch_m", std::to_string(worst_hitch));
}

TEST_F(Driving, PlacingACoupledRigMovesBothAndLeavesThemAtRest) {
    VehicleController& truck = spawn_truck();
    TrailerController& trailer = spawn_trailer_behind(truck);
    seconds(1);
    ASSERT_TRUE(trailer.attached());
    truck.player_input = false;
    truck.set_engine_on(true);
    truck.set_gear(Gear::Forward);
    truck.set_throttle(1);
    // The rig is moving under full throttle when it is placed, so speed carried over would show in
    // the checks below.
    seconds(4);
    truck.set_throttle(0);
    // Turning by 90 degrees points the truck along +x, so the trailer belongs 5.4 m back on x, at
    // 194.6.
    truck.place_at({200, 0, 100}, Quat::euler(0, 90, 0));
    seconds(1);
    EXPECT_NEAR(truck.transform().position().x, 200, 0.3f);
    EXPECT_NEAR(truck.speed_kmh(), 0, 1);
    EXPECT_TRUE(trailer.attached());
    EXPECT_LT(trailer.hitch_error().value_or(1), 0.01f);
    EXPECT_NEAR(trailer.transform().position().x, 200 - 5.4f, 0.3f) << "still right behind";
}

TEST_F(Driving, TheTrucksAttachPointReachingTheTrailersCouplesIt) {
    VehicleController& truck = spawn_truck({0, 0, 0});
    // The trailer stands 6 m further back than coupled; the truck backs under it.
    Vec3 at = Vec3{0, 0.05f, -1.6f - 3.8f - 6};
    // attach_on_contact is left as the template sets it, since contact is what has to couple here.
    TrailerController& trailer = *world.instantiate(trailer_template("Trailer"), at, Quat{})
                                      .get_component<TrailerController>();
    seconds(1);
    truck.player_input = false;
    truck.set_engine_on(true);
    truck.set_gear(Gear::Reverse);
    // The truck backs up gently, and the wait below stops at the first frame in which the trailer
    // reports itself attached.
    truck.set_throttle(0.3f);
    float coupled = seconds_until([&] { return trailer.attached(); }, 15);
    EXPECT_GT(coupled, 0);
    truck.set_gear(Gear::Forward);
    truck.set_throttle(1);
    seconds(5);
    EXPECT_TRUE(trailer.attached());
    // The trailer began at z = -11.4, so it has to get past -8.4, which it can do only by being
    // pulled forward.
    EXPECT_GT(trailer.transform().position().z, at.z + 3) << "it is pulled";
}

TEST_F(Driving, DestroyingTheTruckLetsTheTrailerStandAndSceneLoadsLeaveNoBodies) {
    VehicleController& truck = spawn_truck();
    TrailerController& trailer = spawn_trailer_behind(truck);
    seconds(0.5f);
    ASSERT_TRUE(trailer.attach_to(truck));
    seconds(0.5f);
    // The truck reference is dead after this, so the checks that follow use the trailer alone. The
    // trailer has to let go by itself.
    world.destroy(truck.object());
    seconds(2);
    EXPECT_FALSE(trailer.attached());
    EXPECT_GT(trailer.transform().up().y, 0.99f);
    // Measured two seconds after the truck is gone, so the drop onto the legs is over and what
    // remains is drift.
    Vec3 standing = trailer.transform().position();
    seconds(1);
    EXPECT_LT(distance(trailer.transform().position(), standing), 0.02f) << "on its legs";
    world.destroy(trailer.object());
    world.step();
    // Counting bodies shows that truck and trailer took theirs with them, even though they had
    // been coupled.
    EXPECT_EQ(PhysicsSystem::of(world).body_count(), 1u) << "the ground alone";
}

// A player with a game controller steers with its stick whichever scheme the screen shows.
TEST_F(Driving, AControllersStickSteersInEveryScheme) {
    VehicleSettings& settings = VehicleSettings::of(world);
    for (ControlScheme scheme : {ControlScheme::SteeringWheel, ControlScheme::TouchButtons,
                                 ControlScheme::Tilt, ControlScheme::Joystick}) {
        SCOPED_TRACE(to_string(scheme));
        settings.set_control_scheme(scheme);
        // The scene has no steering widgets and no other axis is queued, so the steer read below
        // can come only from the stick.
        Input::of(world).queue_axis("controller_x", 0.6f);
        world.step();
        EXPECT_FLOAT_EQ(read_driver_input(world).steer, 0.6f);
    }
}

TEST_F(Driving, ControlSchemesStepAndPedalsAndButtonsActAsInput) {
    VehicleSettings& settings = VehicleSettings::of(world);
    EXPECT_EQ(settings.control_scheme(), ControlScheme::SteeringWheel);
    // Index 2 is TouchButtons and index 1 is Tilt. An index outside the known ones, such as 7, is
    // refused with false.
    settings.set_control_index(2);
    EXPECT_EQ(settings.control_scheme(), ControlScheme::TouchButtons);
    // Stepping goes from TouchButtons to Tilt, SteeringWheel and back to TouchButtons. Joystick is
    // outside that round, so stepping from it changes nothing.
    EXPECT_EQ(settings.step_control_scheme(), ControlScheme::Tilt);
    EXPECT_EQ(settings.step_control_scheme(), ControlScheme::SteeringWheel);
    EXPECT_EQ(settings.step_control_scheme(), ControlScheme::TouchButtons);
    settings.set_control_scheme(ControlScheme::Joystick);
    EXPECT_EQ(settings.step_control_scheme(), ControlScheme::Joystick);
    EXPECT_FALSE(settings.set_control_index(7));
    EXPECT_EQ(VehicleSettings::control_index(ControlScheme::Tilt), 1);

    Object& canvas = world.create_object("VehicleControls");
    auto& gas = world.create_object("Gas", &canvas).add_component<PedalButton>();
    auto& brake = world.create_object("Brake", &canvas).add_component<PedalButton>();
    // A new PedalButton is a throttle and a new SteerButton steers left, so this is the one that
    // has to be set.
    brake.pedal = PedalButton::Pedal::Brake;
    auto& left = world.create_object("Left", &canvas).add_component<SteerButton>();
    gas.set_held(true);
    left.set_held(true);
    settings.set_control_scheme(ControlScheme::TouchButtons);
    // The widgets' held state is read directly, so no step is needed between holding them and this
    // call.
    DriverInput in = read_driver_input(world);
    EXPECT_EQ(in.throttle, 1);
    EXPECT_EQ(in.brake, 0);
    EXPECT_EQ(in.steer, -1);
    settings.set_control_scheme(ControlScheme::Tilt);
    Input::of(world).queue_axis("tilt", 0.4f);
    world.step();
    EXPECT_FLOAT_EQ(read_driver_input(world).steer, 0.4f) << "steer buttons count only as buttons";
    // Hiding the parent is enough to release the pedal, and showing it again does not bring the
    // press back.
    canvas.set_active(false);
    canvas.set_active(true);
    EXPECT_FALSE(gas.held()) << "a hidden pedal lets go";

    auto& controls = canvas.add_component<MobileControls>();
    Object& buttons = world.create_object("Buttons", &canvas);
    Object& wheel = world.create_object("Wheel", &canvas);
    // Both panels are assigned before the scheme changes. The scheme is Tilt at this point, so the
    // switch to SteeringWheel is a real change, and the panels follow it without a step.
    controls.TouchButtonsPanel = buttons;
    controls.SteeringWheelPanel = wheel;
    settings.set_control_scheme(ControlScheme::SteeringWheel);
    EXPECT_FALSE(buttons.active_self());
    EXPECT_TRUE(wheel.active_self());
    settings.step_control_scheme();
    EXPECT_TRUE(buttons.active_self());
    EXPECT_FALSE(wheel.active_self());
}

TEST_F(Driving, LightsIndicatorsAndHorn) {
    VehicleController& truck = spawn_truck();
    world.step();
    const MaterialPtr& glass = truck.head_light_materials.front();
    // The lights step from off to On, High and off again. The lamp's intensity doubles from 1 to 2
    // for High.
    truck.step_head_lights();
    EXPECT_EQ(truck.head_lights(), HeadLightMode::On);
    EXPECT_TRUE(glass->emission_enabled);
    EXPECT_EQ(truck.head_lamps.front()->intensity(), 1);
    truck.step_head_lights();
    EXPECT_EQ(truck.head_lights(), HeadLightMode::High);
    EXPECT_EQ(truck.head_lamps.front()->intensity(), 2);
    truck.step_head_lights();
    EXPECT_FALSE(glass->emission_enabled);

    // Left, right and hazard exclude one another: switching one on clears the one before it, so
    // the right indicator is left alone.
    truck.set_left_indicator(true);
    truck.set_hazard(true);
    EXPECT_FALSE(truck.left_indicator());
    truck.set_right_indicator(true);
    EXPECT_FALSE(truck.hazard());
    int lit = 0, dark = 0;
    // Two seconds of blinking. Asking for more than 15 frames lit and 15 dark leaves room for
    // where in its cycle the blink starts. The left side has to stay dark throughout.
    for (int i = 0; i < 60; ++i) {
        world.step();
        (truck.right_indicator_materials.front()->emission_enabled ? lit : dark)++;
        EXPECT_FALSE(truck.left_indicator_materials.front()->emission_enabled);
    }
    EXPECT_GT(lit, 15);
    EXPECT_GT(dark, 15);

    int heard = 0;
    truck.horn_sounded.add([&] { ++heard; });
    Input::of(world).queue_key("horn", true);
    seconds(1);
    EXPECT_EQ(heard, 1) << "once per press, however long it is held";
    // The key is released first, so the second sound comes from the direct call. horn_count
    // includes both.
    Input::of(world).queue_key("horn", false);
    world.step();
    truck.sound_horn();
    EXPECT_EQ(truck.horn_count(), 2);
}

TEST_F(Driving, DrivingCameraTrailsItsVehicleFromBehindAndAbove) {
    VehicleController& truck = spawn_truck({5, 0, 20});
    truck.transform().set_euler_angles({0, 90, 0});  // facing +x
    // Nothing here hands the truck to the camera rig, so it has to find the vehicle by itself.
    Object& rig = world.instantiate(vehicle_camera_template());
    auto& follow = *rig.get_component<VehicleCamera>();
    ASSERT_NE(follow.camera(), nullptr);
    // The camera sits two levels below the rig's root. The root does the following, so its
    // transform is the one checked.
    EXPECT_EQ(follow.camera(), rig.child(0).child(0).get_component<Camera>());
    follow.set_follow_distance(12);
    follow.set_follow_height(5);
    // Gives the rig time to settle behind the truck. Facing +x from x = 5, a distance of 12 puts
    // it at x = -7, with height 5 and z still 20.
    seconds(5);
    Vec3 cam = rig.transform().position();
    EXPECT_NEAR(cam.x, 5 - 12, 0.5f);
    EXPECT_NEAR(cam.y, 5, 0.5f);
    EXPECT_NEAR(cam.z, 20, 0.5f);
    EXPECT_GT(rig.transform().forward().x, 0.9f) << "looking at the truck";
}

}  // namespace
}  // namespace tg
