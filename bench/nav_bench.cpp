// The pedestrians' navigation mesh of the game's city, as the gameplay scene builds it (the
// same sidewalks, buildings and cell sizes): its build, and the queries made on it while
// playing. The mesh for the queries is built once, outside their timed loops.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "content/gameplay/city.h"
#include "content/gameplay/gameplay_scene.h"
#include "content/gameplay/pedestrian_content.h"
#include "engine/nav/nav_mesh.h"
#include "platform/nav.h"
#include "platform/world.h"

namespace tg {
namespace {

// The city of the game's data folder.
struct CityWalkways {
    World world;
    const content::CityLayout& city = content::gameplay_content(world).city();
    NavMeshSurface* surface = nullptr;

    CityWalkways() {
        World::BuildScope scope(world);
        surface = &world.create_object("NavMeshSurface").add_component<NavMeshSurface>();
        content::add_city_walkways(*surface, city);
    }
};

CityWalkways& walkways() {
    static CityWalkways city;
    return city;
}

const nav::NavMesh& city_mesh() {
    NavMeshSurface& surface = *walkways().surface;
    if (!surface.built() && !surface.build()) {
        std::fprintf(stderr, "the city's navigation mesh was not built\n");
        std::abort();
    }
    return *surface.mesh();
}

void BM_CityWalkwaysBuild(benchmark::State& state) {
    NavMeshSurface& surface = *walkways().surface;
    for (auto _ : state) benchmark::DoNotOptimize(surface.build());
    state.counters["polygons"] = surface.polygon_count();
}
BENCHMARK(BM_CityWalkwaysBuild)->Unit(benchmark::kMillisecond);

// A stroll's longest way: round a block, from one corner of its sidewalk to the opposite one.
void BM_NavPathRoundABlock(benchmark::State& state) {
    const nav::NavMesh& mesh = city_mesh();
    const content::CityLayout& city = walkways().city;
    const float road = city.settings().road, block = city.settings().block;
    const Vec3 corner = city.crossing({1, 1}) + Vec3{road / 2 + 1, 0, road / 2 + 1};
    const Vec3 from = *mesh.nearest_point(corner, 10);
    const Vec3 to = *mesh.nearest_point(corner + Vec3{block - 2, 0, block - 2}, 10);
    nav::NavPath path;
    for (auto _ : state) {
        mesh.find_path(from, to, path);
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = static_cast<double>(path.corners.size());
    state.counters["complete"] = path.complete ? 1 : 0;
}
BENCHMARK(BM_NavPathRoundABlock)->Unit(benchmark::kMicrosecond);

// The pedestrian spawner's query: the nearest sidewalk point to a crossing's centre.
void BM_NavNearestPointToCrossing(benchmark::State& state) {
    const nav::NavMesh& mesh = city_mesh();
    const Vec3 spot = walkways().city.crossing({1, 1});
    for (auto _ : state) benchmark::DoNotOptimize(mesh.nearest_point(spot, 10));
}
BENCHMARK(BM_NavNearestPointToCrossing)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tg

BENCHMARK_MAIN();
