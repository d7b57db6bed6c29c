// One physics step of a busy city street made of components: the player's truck towing a
// trailer, 30 traffic cars, 8 pedestrians and 200 static buildings on flat ground, with the
// physics system's work around the step (pushing moved transforms, writing poses back,
// callbacks).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/install.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace tg {
namespace {

// Builds the scene in a world of its own and times one call of advance per iteration. The
// constructor lays out everything and runs 100 steps before timing starts. Each advance writes the
// inputs of the step first (car velocities, walker positions, truck throttle) and then steps the
// world once. Cars, walkers and the truck are sent back when they run out of room, so the load
// stays alike however many iterations run.
constexpr float kBlockPitch = 40.0f;
constexpr float kCityHalfLength = 400.0f;

struct Street {
    World world;
    VehicleController* truck = nullptr;
    TrailerController* trailer = nullptr;
    // Entry k here and entry k of car_direction belong to the same car, so both must grow
    // together.
    std::vector<Rigidbody*> cars;
    std::vector<float> car_direction;
    std::vector<Object*> walkers;
    int step = 0;

    Street() {
        install_engine(world);
        Object& ground = world.create_object("Ground");
        auto mesh = std::make_shared<MeshData>();
        float h = 600;
        mesh->vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        ground.add_component<MeshCollider>().set_mesh(mesh);
        Object& city = world.create_object("City");
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 10; ++j) {
                Object& b = world.create_object("Building", &city);
                // With a size of 20 on a pitch of 40, gaps 20 wide stay open between the rows;
                // half the height of 15 puts each base on the ground.
                b.transform().set_position({-380 + kBlockPitch * i, 7.5f, -180 + kBlockPitch * j});
                b.add_component<BoxCollider>().set_size({20, 15, 20});
            }
        }
        Quat east = Quat::euler(0, 90, 0);
        Object& t = world.instantiate(truck_template("Truck"), {-350, 0, 37}, east);
        truck = t.get_component<VehicleController>();
        truck->player_input = false;
        truck->set_engine_on(true);
        truck->set_gear(Gear::Forward);
        Vec3 behind = Vec3{-350, 0.05f, 37} + east * Vec3{0, 0, -5.4f};
        Object& r = world.instantiate(trailer_template("Trailer"), behind, east);
        trailer = r.get_component<TrailerController>();
        trailer->attach_on_start = truck;
        add_traffic();
        add_walkers();
        for (int i = 0; i < 100; ++i) advance();
    }

    void add_traffic() {
        for (int k = 0; k < 30; ++k) {
            // k % 4 picks street 1, 3, 5 or 7, and the parity of k sets the direction, so each
            // street runs one way. k = 1 gives street 3 and z = -200 + 120 + 4 = -76.
            int street = 1 + (k % 4) * 2;
            float direction = (k % 2) ? 1.0f : -1.0f;
            Object& car = world.create_object("Car");
            car.set_tag("Vehicle");
            car.transform().set_position(
                {-300.0f + 20.0f * k, 0.55f, -200 + kBlockPitch * street + 4 * direction});
            car.transform().set_rotation(Quat::euler(0, 90 * direction, 0));
            auto& box = car.add_component<BoxCollider>();
            box.set_size({1.8f, 1.4f, 4.4f});
            box.set_center({0, 0.2f, 0});
            auto& body = car.add_component<Rigidbody>();
            body.set_mass(1300);
            body.set_angular_factor({0, 1, 0});
            body.set_friction(0.2f);
            cars.push_back(&body);
            car_direction.push_back(direction);
        }
    }

    void add_walkers() {
        for (int k = 0; k < 8; ++k) {
            Object& w = world.create_object("Human");
            w.set_layer(9);
            w.transform().set_position({-100.0f + 25.0f * k, 0.9f, 8.5f});
            auto& capsule = w.add_component<CapsuleCollider>();
            capsule.set_radius(0.3f);
            capsule.set_height(1.8f);
            w.add_component<Rigidbody>().set_kinematic(true);
            walkers.push_back(&w);
        }
    }

    // At x = 350 the truck goes back by 700, to about where it started. The trailer takes the same
    // offset, because moving one without the other would pull the hitch apart.
    void wrap_truck() {
        Transform& t = truck->transform();
        if (t.position().x < kCityHalfLength - 50) return;
        Vec3 back{-2 * (kCityHalfLength - 50), 0, 0};
        Transform& r = trailer->transform();
        t.set_position(t.position() + back);
        r.set_position(r.position() + back);
    }

    void advance() {
        for (std::size_t k = 0; k < cars.size(); ++k) {
            Transform& t = cars[k]->transform();
            Vec3 p = t.position();
            // Multiplying by the direction lets one test serve both ways: a car driving towards
            // negative x at -401 gives 401 and re-enters at 400.
            if (p.x * car_direction[k] > kCityHalfLength) {
                p.x = -kCityHalfLength * car_direction[k];
                t.set_position(p);
            }
            // Set anew before each step, so friction and contacts cannot bring the traffic to a
            // halt; y is kept so that falling goes on.
            cars[k]->set_velocity({10 * car_direction[k], cars[k]->velocity().y, 0});
        }
        float time = static_cast<float>(step) * PhysicsSystem::kFixedStep;
        for (std::size_t k = 0; k < walkers.size(); ++k) {
            // The offset stays below 20 while walkers start 25 apart, so none reaches the next
            // one's start. Deriving it from the step count keeps rounding errors from adding up.
            float x = -100.0f + 25.0f * k + std::fmod(1.4f * time, 20.0f);
            walkers[k]->transform().set_position({x, 0.9f, 8.5f});
        }
        wrap_truck();
        float v = truck->speed_kmh();
        // Full throttle up to about 36.7 km/h, then less in proportion: 38 gives 0.6, and 40 or
        // more gives none.
        truck->set_throttle(std::clamp((40 - v) * 0.3f, 0.0f, 1.0f));
        world.step(PhysicsSystem::kFixedStep);  // one fixed step per frame
        ++step;
    }
};

void BM_PhysicsSystemStepCityStreet(benchmark::State& state) {
    Street street;
    for (auto _ : state) street.advance();
    state.counters["truck_kmh"] = street.truck->speed_kmh();
    state.counters["bodies"] = static_cast<double>(PhysicsSystem::of(street.world).body_count());
    // A missing hitch error is reported as -1000.
    state.counters["hitch_error_mm"] = 1000 * street.trailer->hitch_error().value_or(-1);
}
BENCHMARK(BM_PhysicsSystemStepCityStreet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tg

BENCHMARK_MAIN();
