// The cost of what the buildings hide, per camera view: the nearest buildings' cores drawn
// into the occlusion buffer, then every draw of a city street tested against it. The city is
// a grid of 22 x 46 m blocks with 12 m streets, each block with its building and a dozen props
// (trees, benches, lamps) round it, seen from a truck's cab down a street: about a thousand
// draws, as the window's view has.
//   occlusion_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/window/occlusion.h"

namespace {

using namespace tg;
using namespace tg::gl;

struct Placed {
    OccluderBox box;
    Mat4 world;
};

struct City {
    std::vector<Placed> buildings;  // cores, nearest first
    std::vector<Placed> draws;      // every mesh's bounds, buildings included
};

City city_around(Vec3 eye) {
    City city;
    constexpr float kBlockW = 22, kBlockD = 46, kStreet = 12;
    for (int bx = -4; bx <= 4; ++bx)
        for (int bz = -1; bz <= 8; ++bz) {
            const Vec3 centre{(bx + 0.5f) * (kBlockW + kStreet), 0, bz * (kBlockD + kStreet)};
            const Mat4 at = Mat4::translation(centre);
            const float height = 10 + static_cast<float>((bx * 7 + bz * 3 + 40) % 4) * 7;
            city.buildings.push_back({{{-kBlockW / 2 + 0.25f, 0, -kBlockD / 2 + 0.25f},
                                       {kBlockW / 2 - 0.25f, height, kBlockD / 2 - 0.25f}},
                                      at});
            // The building's meshes: its walls, trims and roof units.
            for (int part = 0; part < 3; ++part)
                city.draws.push_back(
                    {{{-kBlockW / 2, 0, -kBlockD / 2}, {kBlockW / 2, height + 2, kBlockD / 2}},
                     at});
            // Props along its pavement.
            for (int prop = 0; prop < 10; ++prop) {
                const float along = -kBlockD / 2 + kBlockD * (prop + 0.5f) / 10;
                const float side = prop % 2 ? kBlockW / 2 + 2 : -kBlockW / 2 - 2;
                city.draws.push_back({{{-0.6f, 0, -0.6f}, {0.6f, 3, 0.6f}},
                                      Mat4::translation(centre + Vec3{side, 0, along})});
            }
        }
    std::sort(city.buildings.begin(), city.buildings.end(), [&](const Placed& a, const Placed& b) {
        auto d = [&](const Placed& p) {
            return (Vec3{p.world.at(0, 3), p.world.at(1, 3), p.world.at(2, 3)} - eye).length();
        };
        return d(a) < d(b);
    });
    return city;
}

void BM_OcclusionPerView(benchmark::State& state) {
    const Vec3 eye{0, 3, -20};  // in the middle of a street, looking along it
    const Mat4 view_proj =
        Mat4::perspective(60, 16.0f / 9, 0.3f, 1000) * Mat4::view(eye, Quat::euler(0, 8, 0));
    const City city = city_around(eye);
    const int most = static_cast<int>(state.range(0));
    OcclusionBuffer buffer;
    int hidden = 0;
    for (auto _ : state) {
        buffer.begin(view_proj, eye, 0.3f);
        int added = 0;
        for (const Placed& b : city.buildings) {
            if (added == most) break;
            if (buffer.hides(b.box, b.world)) continue;
            buffer.add_occluder(b.box, b.world);
            ++added;
        }
        hidden = 0;
        for (const Placed& d : city.draws) hidden += buffer.hides(d.box, d.world) ? 1 : 0;
        benchmark::DoNotOptimize(hidden);
    }
    state.counters["draws"] = static_cast<double>(city.draws.size());
    state.counters["hidden"] = hidden;
    state.counters["occluders"] = buffer.occluders();
}
BENCHMARK(BM_OcclusionPerView)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
