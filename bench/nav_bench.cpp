// Path queries across a 1 km x 1 km city grid: 100 blocks of buildings, 80 m square, with
// 20 m streets. The mesh is built once, outside the timed loops, with the game's settings
// (0.3 m cells: about 3.7 s for the whole kilometre in one tile).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/nav/nav_mesh.h"

namespace tg::nav {
namespace {

constexpr float kHalfCity = 500.0f;
constexpr float kPitch = 100.0f;
constexpr float kHalfBlock = 40.0f;
constexpr int kBlocks = 10;

NavBuildInput city_grid() {
    NavBuildInput in;
    float h = kHalfCity;
    in.vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    in.indices = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < kBlocks; ++i) {
        for (int j = 0; j < kBlocks; ++j) {
            float cx = -h + kPitch * (i + 0.5f);
            float cz = -h + kPitch * (j + 0.5f);
            in.removed.push_back(
                {{cx - kHalfBlock, -1, cz - kHalfBlock}, {cx + kHalfBlock, 30, cz + kHalfBlock}});
        }
    }
    return in;
}

const NavMesh& city() {
    static std::unique_ptr<NavMesh> mesh = [] {
        std::string error;
        auto built = NavMesh::build(city_grid(), NavConfig{}, &error);
        if (!built) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return built;
    }();
    return *mesh;
}

// From one corner street to the opposite one, the longest trip in the city.
void BM_NavPathAcrossCity(benchmark::State& state) {
    const NavMesh& mesh = city();
    NavPath path;
    Vec3 from{-495, 0, -495};
    Vec3 to{495, 0, 495};
    for (auto _ : state) {
        mesh.find_path(from, to, path);
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = static_cast<double>(path.corners.size());
    state.counters["complete"] = path.complete ? 1 : 0;
    state.counters["polygons"] = mesh.polygon_count();
}
BENCHMARK(BM_NavPathAcrossCity)->Unit(benchmark::kMicrosecond);

// The pedestrian spawner's query: the nearest street point within 200 m of a random spot.
void BM_NavNearestPointWithin200(benchmark::State& state) {
    const NavMesh& mesh = city();
    Vec3 spot{30, 0, 30};  // inside a block
    for (auto _ : state) benchmark::DoNotOptimize(mesh.nearest_point(spot, 200));
}
BENCHMARK(BM_NavNearestPointWithin200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tg::nav

BENCHMARK_MAIN();
