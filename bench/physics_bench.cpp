// One fixed physics step of a busy city street: the player's truck towing a trailer, 30
// traffic cars, 8 pedestrians and 200 static buildings on flat ground.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/trailer_dynamics.h"
#include "engine/physics/truck_dynamics.h"

namespace tg::phys {
namespace {

// Sets up a street scene in a physics world and times how long one advance of it takes. Street
// owns the world and everything in it; its constructor places the bodies and runs 100 untimed
// steps, so timing starts with the scene in motion. Each advance first sets the cars' velocities,
// the walkers' targets and the truck's throttle, then steps the world. Vehicles that reach the end
// are moved back, so the load stays alike however many iterations run.
constexpr float kBlockPitch = 40.0f;  // 20 m buildings, 20 m streets
constexpr float kCityHalfLength = 400.0f;

BodyId add_ground(PhysicsWorld& world, float half) {
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    BodyDesc ground;
    ground.colliders = {Collider::triangles(mesh)};
    return world.add_body(ground);
}

// 20 x 10 buildings; the streets between them run along x at z = -200 + 40 k.
void add_buildings(PhysicsWorld& world) {
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 10; ++j) {
            BodyDesc b;
            b.colliders = {Collider::box({10, 7.5f, 10})};
            // The box takes half extents, so a centre at 7.5 m puts its base on the ground.
            b.pose.position = {-380 + kBlockPitch * i, 7.5f, -180 + kBlockPitch * j};
            world.add_body(b);
        }
    }
}

struct Street {
    // Declared first, so it is destroyed last, after the truck and trailer created in it.
    PhysicsWorld world;
    std::unique_ptr<TruckDynamics> truck;
    std::unique_ptr<TrailerDynamics> trailer;
    std::vector<BodyId> cars;
    // Parallel to cars: +1 drives toward +x, -1 toward -x.
    std::vector<float> car_direction;
    std::vector<BodyId> walkers;
    int step = 0;

    Street() {
        add_ground(world, 600);
        add_buildings(world);
        // Its own street (z = 40): the traffic runs on the others.
        truck =
            TruckDynamics::create(world, TruckParams{}, {{-350, 0.95f, 37}, Quat::euler(0, 90, 0)});
        TrailerParams params;
        Pose hitch{truck->hitch_point_world(), Quat::euler(0, 90, 0)};
        // Solves for the trailer position that puts its kingpin on the truck's hitch point, 5 cm
        // higher. The truck therefore has to exist first, and coupling follows.
        Vec3 at = hitch.position - hitch.rotation * params.kingpin + Vec3{0, 0.05f, 0};
        trailer = TrailerDynamics::create(world, params, {at, hitch.rotation});
        trailer->couple(*truck);
        truck->set_engine_on(true);
        truck->set_gear(Gear::Forward);
        add_traffic();
        add_walkers();
        for (int i = 0; i < 100; ++i) advance();
    }

    void add_traffic() {
        for (int k = 0; k < 30; ++k) {
            int street = 1 + (k % 4) * 2;  // z = -160, -80, 0, 80
            // Each street is one-way: k % 4 of 0 or 2 gives z = -160 or 0 and direction -1, while
            // 1 or 3 gives z = -80 or 80 and +1. Cars sharing a street start 80 m apart.
            float direction = (k % 2) ? 1.0f : -1.0f;
            BodyDesc car;
            car.colliders = {Collider::box({0.9f, 0.7f, 2.2f}, {0, 0.2f, 0})};
            car.motion = Motion::Dynamic;
            car.mass = 1300;
            // Cars can turn only about the vertical axis, so they don't tip over.
            car.angular_factor = {0, 1, 0};
            car.friction = 0.2f;
            car.pose.position = {-300.0f + 20.0f * k, 0.55f,
                                 -200 + kBlockPitch * street + 4 * direction};
            car.pose.rotation = Quat::euler(0, 90 * direction, 0);
            cars.push_back(world.add_body(car));
            car_direction.push_back(direction);
        }
    }

    void add_walkers() {
        for (int k = 0; k < 8; ++k) {
            BodyDesc walker;
            walker.colliders = {Collider::capsule(0.3f, 1.8f)};
            walker.motion = Motion::Kinematic;
            walker.layer = 9;
            walker.pose.position = {-100.0f + 25.0f * k, 0.9f, 8.5f};
            walkers.push_back(world.add_body(walker));
        }
    }

    // Back to the start of its street, trailer and all, moving on as before.
    void wrap_truck() {
        Pose t = world.pose(truck->body());
        if (t.position.x < kCityHalfLength - 50) return;
        Pose r = world.pose(trailer->body());
        // One offset of -700 m moves both bodies, which keeps the trailer's pose relative to the
        // truck and so the coupling undisturbed.
        Vec3 back{-2 * (kCityHalfLength - 50), 0, 0};
        world.set_pose(truck->body(), {t.position + back, t.rotation});
        world.set_pose(trailer->body(), {r.position + back, r.rotation});
    }

    // What the game does around each step: traffic holds its lane speed and wraps at the end
    // of the street, walkers walk, the truck holds 40 km/h.
    void advance() {
        for (size_t k = 0; k < cars.size(); ++k) {
            Pose p = world.pose(cars[k]);
            // The product lets one test serve both directions: a car at x = -401 driving toward -x
            // gives 401 and restarts at +400.
            if (p.position.x * car_direction[k] > kCityHalfLength) {
                p.position.x = -kCityHalfLength * car_direction[k];
                world.set_pose(cars[k], p);
            }
            // Keeps the vertical speed, so gravity and ground contact still act.
            world.set_velocity(cars[k], {10 * car_direction[k], world.velocity(cars[k]).y, 0});
        }
        float t = static_cast<float>(step) * kFixedStep;
        for (size_t k = 0; k < walkers.size(); ++k) {
            // Each walker covers 20 m in about 14 seconds, then jumps back to its start. Starts
            // are 25 m apart, so they don't meet.
            float x = -100.0f + 25.0f * k + std::fmod(1.4f * t, 20.0f);
            world.move_kinematic(walkers[k], {{x, 0.9f, 8.5f}, {}});
        }
        wrap_truck();
        float v = truck->speed_kmh();
        truck->set_throttle(std::clamp((40 - v) * 0.3f, 0.0f, 1.0f));
        world.step();
        world.take_events();
        ++step;
    }
};

void BM_PhysicsStepCityStreet(benchmark::State& state) {
    Street street;
    for (auto _ : state) street.advance();
    state.counters["truck_kmh"] = street.truck->speed_kmh();
    // Includes the 100 steps of the constructor.
    state.counters["steps"] = street.step;
    // A reading of -1000 means there was no hitch error to report.
    state.counters["hitch_error_mm"] = 1000 * street.trailer->hitch_error().value_or(-1);
}
BENCHMARK(BM_PhysicsStepCityStreet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tg::phys

BENCHMARK_MAIN();
