// Tween phase cost: 500 running tweens advanced in one frame (goal: at most 15 microseconds).
#include <benchmark/benchmark.h>

#include "platform/tween.h"
#include "platform/world.h"

namespace {

using namespace tg;

// Times the tween phase for three kinds of tween: moves, float values read and written through
// lambdas, and rotations. Each benchmark fills a fresh world with looping tweens, so that none
// finishes during the measurement, and hands it to run, which does the timing and reports the cost
// per tween.
struct Gauge : Component {
    float value = 0;
};

constexpr int kTweens = 500;

// Advances only the tween phase, again and again within one frame's clock.
void run(benchmark::State& state, World& world) {
    world.step();  // the tweens start counting after the frame that made them
    Tweens& tweens = Tweens::of(world);
    for (auto _ : state) tweens.advance_tweens(world);
    // Inverting the rate of tweens per second gives seconds per tween, printed with an SI suffix:
    // a pass of 15 microseconds over 500 tweens shows as 30n.
    state.counters["ns_per_tween"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTweens,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_500LocalMoveTweens(benchmark::State& state) {
    World world;
    Tweens::of(world).set_capacity(kTweens, 50);
    for (int i = 0; i < kTweens; ++i) {
        Object& o = world.create_object("Mover");
        // Durations run from 1 to 7 seconds and the easing alternates, so the tweens do not all
        // turn round together.
        tween::local_move(o.transform(), {10, 0, static_cast<float>(i)}, 1.0f + i % 7)
            .set_ease(i % 2 ? Ease::InOutSine : Ease::OutQuad)
            .set_loops(-1, LoopType::Yoyo);
    }
    run(state, world);
}
BENCHMARK(BM_500LocalMoveTweens)->Unit(benchmark::kMicrosecond);

void BM_500FloatTweensByGetterAndSetter(benchmark::State& state) {
    World world;
    Tweens::of(world).set_capacity(kTweens, 50);
    for (int i = 0; i < kTweens; ++i) {
        auto& g = world.create_object("Gauge").add_component<Gauge>();
        // Both lambdas hold g by reference, so the gauge must live as long as its tween runs.
        tween::to<float>(
            world, g, [&g] { return g.value; }, [&g](float v) { g.value = v; }, 1, 2)
            .set_ease(Ease::Linear)
            .set_loops(-1, LoopType::Restart);
    }
    run(state, world);
}
BENCHMARK(BM_500FloatTweensByGetterAndSetter)->Unit(benchmark::kMicrosecond);

void BM_500ShortestWayRotations(benchmark::State& state) {
    World world;
    Tweens::of(world).set_capacity(kTweens, 50);
    for (int i = 0; i < kTweens; ++i) {
        Object& o = world.create_object("Turner");
        tween::local_rotate(o.transform(), {0, static_cast<float>(i % 360), 30}, 1.5f)
            .set_loops(-1, LoopType::Yoyo);
    }
    run(state, world);
}
BENCHMARK(BM_500ShortestWayRotations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
