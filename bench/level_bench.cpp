// A whole level as `--autoplay` plays it, headless: game time per wall time, the slowest frame
// and the peak memory of that level alone (each level runs in a process of its own); gameplay
// frames (logic and physics, traffic and pedestrians on) with their median, 99th percentile,
// maximum and heap allocations, at the game's own traffic and with a busy city; and what start-up
// costs: the gameplay scene's build and its navigation mesh.
//
// The device's memory is pinned (the frame rate and the city's detail depend on it), so every
// host measures the same game: a phone of kPinnedMemoryMb.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/autoplay.h"
#include "content/scenes.h"
#include "content/startup/startup_scene.h"
#include "core/static_events.h"
#include "engine/install.h"
#include "level/game_manager.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/world.h"
#include "world/pedestrians.h"

// Every heap allocation of the process is counted, so a frame can tell how many it made. (The
// replacements pair malloc with free on purpose; the compiler sees only new and free.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace tg;
using Clock = std::chrono::steady_clock;

constexpr int kPinnedMemoryMb = 6144;  // a high-end phone: 60 frames a second, the far view

// The navigation meshes a player's earlier start kept, as the executable keeps them in its data
// folder: one folder for the benchmark's whole run, removed at its end.
class KeptMeshes {
  public:
    KeptMeshes() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "level-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~KeptMeshes() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

const std::filesystem::path& kept_meshes_dir() {
    static KeptMeshes kept;
    return kept.dir();
}

struct CityLoad {
    std::optional<int> cars;
    std::optional<int> pedestrians;
};

// The world the executable sets up, with the stored selections, the autopilot asked for and
// the gameplay scene loaded (as `truckgame --headless --autoplay --memory-mb 6144` does).
std::unique_ptr<World> autoplay_world(int level, CityLoad load = {}) {
    auto world = std::make_unique<World>();
    EngineSetup setup;
    setup.nav_cache_dir = kept_meshes_dir();
    install_engine(*world, setup);
    world->device().override_system_memory_mb(kPinnedMemoryMb);
    world->device().override_city_load({load.cars, load.pedestrians});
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

struct LevelRun {
    double game_seconds = 0;
    double wall_seconds = 0;
    double worst_frame_us = 0;
    int finished = 0;
};

LevelRun play_level(int level) {
    LevelRun run;
    const auto begun = Clock::now();
    auto world = autoplay_world(level);
    std::ostringstream out, err;
    auto timed_step = [&] {
        const auto frame_begun = Clock::now();
        world->step();
        run.worst_frame_us =
            std::max(run.worst_frame_us,
                     std::chrono::duration<double, std::micro>(Clock::now() - frame_begun).count());
    };
    run.finished =
        app::run_autoplay(*world, out, err, app::kAutoplayGameTimeLimit, timed_step) == 0;
    run.game_seconds = world->time().time();
    world.reset();
    run.wall_seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    return run;
}

// One level in a child process, so its peak memory is its own (not the most of every level
// the benchmark ran before it). Returns the run and the child's peak resident memory in MB.
std::optional<std::pair<LevelRun, double>> play_level_alone(int level) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(pipe_ends[0]);
        const LevelRun run = play_level(level);
        const bool written = write(pipe_ends[1], &run, sizeof run) == sizeof run;
        _exit(written ? 0 : 1);
    }
    close(pipe_ends[1]);
    LevelRun run;
    const bool read_all = read(pipe_ends[0], &run, sizeof run) == sizeof run;
    close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !read_all) return std::nullopt;
    return std::make_pair(run, static_cast<double>(usage.ru_maxrss) / 1024.0);  // kB on Linux
}

// One level per iteration; run with --benchmark_repetitions for medians. A player's first start
// builds the navigation meshes, every later one reads them: the level is played once untimed
// beforehand so that every timed run is such a later start.
void BM_WholeLevelByAutoplay(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    static std::vector<int> played_once;
    if (std::find(played_once.begin(), played_once.end(), level) == played_once.end()) {
        play_level_alone(level);
        played_once.push_back(level);
    }
    for (auto _ : state) {
        auto result = play_level_alone(level);
        if (!result) {
            state.SkipWithError("the level's process failed");
            return;
        }
        const auto& [run, peak_mb] = *result;
        state.SetIterationTime(run.wall_seconds);
        state.counters["game_s"] = run.game_seconds;
        state.counters["game_per_wall"] = run.game_seconds / run.wall_seconds;
        state.counters["worst_frame_us"] = run.worst_frame_us;
        state.counters["peak_rss_mb"] = peak_mb;
        state.counters["finished"] = run.finished;
    }
}
BENCHMARK(BM_WholeLevelByAutoplay)
    ->DenseRange(0, 4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

double at_quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// Frames from the moment driving begins: the autopilot drives through traffic, pedestrians
// walk, the trailer is picked up on the way, route lines appear. Arguments: the level, the
// most traffic cars and pedestrians (-1: the game's own choice).
void BM_GameplayFrame(benchmark::State& state) {
    auto optional_arg = [&](int i) -> std::optional<int> {
        return state.range(i) < 0 ? std::nullopt
                                  : std::optional<int>(static_cast<int>(state.range(i)));
    };
    auto world =
        autoplay_world(static_cast<int>(state.range(0)), {optional_arg(1), optional_arg(2)});
    GameManager& manager = *GameManager::instance;
    while (!manager.GameplayData->active_in_hierarchy() || !manager.SelectedPlayerTruck) {
        world->step();
    }
    for (int i = 0; i < 600; ++i) world->step();  // traffic and pedestrians fill the streets
    std::vector<double> frames, allocations;
    frames.reserve(static_cast<std::size_t>(state.max_iterations));
    allocations.reserve(static_cast<std::size_t>(state.max_iterations));
    double cars = 0;
    for (auto _ : state) {
        const long long allocated_before = g_allocations.load(std::memory_order_relaxed);
        const auto begun = Clock::now();
        world->step();
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begun).count());
        allocations.push_back(
            static_cast<double>(g_allocations.load(std::memory_order_relaxed) - allocated_before));
        cars += manager.TrafficComponentObject->car_count();
    }
    state.counters["p50_us"] = at_quantile(frames, 0.50);
    state.counters["p99_us"] = at_quantile(frames, 0.99);
    state.counters["max_us"] = at_quantile(frames, 1.0);
    state.counters["allocs_p50"] = at_quantile(allocations, 0.50);
    state.counters["allocs_mean"] = std::accumulate(allocations.begin(), allocations.end(), 0.0) /
                                    static_cast<double>(allocations.size());
    state.counters["cars"] = cars / static_cast<double>(frames.size());
    state.counters["people"] = AIContoller::manager ? AIContoller::manager->currentHumans : 0;
}
BENCHMARK(BM_GameplayFrame)
    ->ArgNames({"level", "cars", "people"})
    ->Args({0, -1, -1})
    ->Args({2, -1, -1})
    ->Args({2, 0, 30})
    ->Args({2, 100, 30})
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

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

// The gameplay scene loaded again in the same world, as Retry and Next do.
void BM_GameplaySceneReload(benchmark::State& state) {
    auto world = autoplay_world(0);
    for (auto _ : state) world->load_scene_now(content::kGameplayScene);
}
BENCHMARK(BM_GameplaySceneReload)->Unit(benchmark::kMillisecond);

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
