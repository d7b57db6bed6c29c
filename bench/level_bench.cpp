// A whole level as `--autoplay` plays it, headless: game time per wall time and the process's
// peak memory; one gameplay frame (logic and physics, traffic and pedestrians on) with its
// 99th percentile; and what start-up costs: the gameplay scene's build and its navigation mesh.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <vector>

#include "app/autoplay.h"
#include "content/scenes.h"
#include "content/startup/startup_scene.h"
#include "core/static_events.h"
#include "engine/presentation.h"
#include "engine/sdk/install.h"
#include "engine/ui/install.h"
#include "engine/world_systems.h"
#include "level/game_manager.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/world.h"

namespace {

using namespace tg;
using Clock = std::chrono::steady_clock;

// The world the executable sets up, with the stored selections, the autopilot asked for and
// the gameplay scene loaded (as `truckgame --headless --autoplay` does).
std::unique_ptr<World> autoplay_world(int level) {
    auto world = std::make_unique<World>();
    install_presentation_systems(*world);
    install_physics_systems(*world);
    install_world_systems(*world);
    install_ui_systems(*world);
    sdk::install_sdk_simulators(*world, {});
    world->log().set_output_enabled(false);
    world->prefs().set_int("SelectedLevel", level);
    StaticEventsHolder::IsTrailerAttached = false;
    content::register_scenes(*world);
    app::request_autoplay(*world);
    {
        World::BuildScope scope(*world);
        content::build_persistent_objects(*world);
    }
    world->load_scene_now(content::kGameplayScene);
    return world;
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_WholeLevelByAutoplay(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double game_seconds = 0, wall_seconds = 0;
    int finished = 0;
    for (auto _ : state) {
        const auto begun = Clock::now();
        auto world = autoplay_world(level);
        std::ostringstream out, err;
        finished += app::run_autoplay(*world, out, err) == 0;
        game_seconds += world->time().time();
        world.reset();
        wall_seconds += std::chrono::duration<double>(Clock::now() - begun).count();
    }
    state.counters["game_s"] = game_seconds / static_cast<double>(state.iterations());
    state.counters["game_per_wall"] = game_seconds / wall_seconds;
    state.counters["peak_rss_mb"] = peak_rss_mb();
    state.counters["finished"] = finished / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeLevelByAutoplay)
    ->DenseRange(0, 4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Frames of level 2 from the moment driving begins: the autopilot drives through traffic,
// pedestrians walk, the trailer is picked up on the way.
void BM_GameplayFrame(benchmark::State& state) {
    auto world = autoplay_world(2);
    GameManager& manager = *GameManager::instance;
    while (!manager.GameplayData->active_in_hierarchy() || !manager.SelectedPlayerTruck) {
        world->step();
    }
    for (int i = 0; i < 120; ++i) world->step();  // traffic around the truck
    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto begun = Clock::now();
        world->step();
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames[static_cast<std::size_t>(q * (frames.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = frames.back();
    state.counters["cars"] = static_cast<double>(manager.TrafficComponentObject->car_count());
}
BENCHMARK(BM_GameplayFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Start-up: the gameplay scene built from nothing (the persistent objects, then the level's
// city, vehicles and UI), and within it the pedestrians' navigation mesh of the city.
void BM_GameplaySceneLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto world = autoplay_world(0);
        benchmark::DoNotOptimize(world.get());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameplaySceneLoad)->Unit(benchmark::kMillisecond);

void BM_CityNavMeshBuild(benchmark::State& state) {
    auto world = autoplay_world(0);
    NavMeshSurface* surface = world->find_object_of_type<NavMeshSurface>(true);
    if (!surface) {
        state.SkipWithError("the gameplay scene has no navigation surface");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(surface->build());
    state.counters["polygons"] = surface->polygon_count();
}
BENCHMARK(BM_CityNavMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
