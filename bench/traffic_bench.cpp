// One fixed step of the city as the game runs it, object model included: the player's truck
// towing a trailer, 30 traffic cars driving their lanes (each looking ahead along its way,
// casting a ray and testing a sphere), 8 pedestrians walking the navigation mesh, and the
// city's buildings as static colliders.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "content/gameplay/city.h"
#include "content/gameplay/city_traffic.h"
#include "content/gameplay/pedestrian_content.h"
#include "engine/install.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "world/pedestrians.h"

namespace tg {
namespace {

struct City {
    World world;
    content::CityLayout layout;
    TrafficController* traffic = nullptr;

    City() {
        install_engine(world);
        World::BuildScope scope(world);
        Vec3 lo = layout.min_corner(), hi = layout.max_corner();
        auto mesh = std::make_shared<MeshData>();
        mesh->vertices = {{lo.x, 0, lo.z}, {hi.x, 0, lo.z}, {hi.x, 0, hi.z}, {lo.x, 0, hi.z}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        world.create_object("Ground").add_component<MeshCollider>().set_mesh(mesh);
        auto& surface = world.create_object("NavMeshSurface").add_component<NavMeshSurface>();
        surface.settings().cell_size = 0.6f;
        surface.settings().cell_height = 0.3f;
        surface.add_ground_rect(lo, hi);
        int i = 0;
        for (const content::Building& b : layout.buildings()) {
            Object& o = world.create_object("Building[" + std::to_string(i++) + "]");
            o.transform().set_position(b.center);
            o.add_component<BoxCollider>().set_size(b.half_extents * 2);
            surface.add_obstacle(b.center - b.half_extents, b.center + b.half_extents);
        }
        const Quat east = content::CityLayout::heading_rotation(content::Heading::East);
        const Vec3 start = layout.lane_point({1, 1}, {2, 1}, 20);
        Object& truck = world.instantiate(truck_template("PlayerTruck"), start, east);
        Object& trailer = world.instantiate(trailer_template("Trailer"),
                                            start + east * Vec3{0, 0.05f, -5.4f}, east);
        auto* controller = truck.get_component<VehicleController>();
        controller->player_input = false;
        trailer.get_component<TrailerController>()->attach_on_start = controller;
        traffic = &world.create_object("Traffic").add_component<TrafficController>();
        traffic->settings().near_radius = 20;
        traffic->set_lanes(content::traffic_lanes(layout));
        traffic->set_player(&truck.transform());
        Object& people = world.create_object("Pedestrians");
        content::build_pedestrians(world, people, layout, controller);
    }
};

void BM_CityFixedStep(benchmark::State& state) {
    City city;
    city.world.run_frames(30 * 20);  // traffic and pedestrians come and settle
    for (auto _ : state) city.world.step(Time::kFixedDelta);  // one frame, one fixed step
    state.counters["cars"] = city.traffic->car_count();
    state.counters["people"] = AIContoller::manager ? AIContoller::manager->currentHumans : 0;
    state.counters["colliders"] = static_cast<double>(PhysicsSystem::of(city.world).body_count());
}
BENCHMARK(BM_CityFixedStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tg

BENCHMARK_MAIN();
