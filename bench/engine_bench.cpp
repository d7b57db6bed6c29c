// Frame-loop costs: updating components, resuming routines, delayed calls and events.
#include <benchmark/benchmark.h>

#include "platform/world.h"

namespace {

using namespace tg;

// Measures four costs of the engine separately, each benchmark preparing its own objects before
// the timed loop. Two of them time whole world steps with many components or waiting routines and
// divide by their number; the others time the scheduler and an event directly, without a frame
// around them. Spinner is the small updating component, and also serves as the host of the delayed
// calls.
struct Spinner : Component {
    float angle = 0;
    void update() override { angle += time().delta_time(); }
};

void BM_FrameWithUpdatingComponents(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) world.create_object("S").add_component<Spinner>();
    // An untimed step keeps work done only on the first frame out of the result.
    world.step();
    for (auto _ : state) world.step();
    // The inverted rate is in seconds per component: 100 steps of 10,000 components in 0.02 s give
    // 2e-8, or 20 ns.
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

struct Waiter : Component {
    // The loop has no end, so routines don't drop out while the benchmark runs.
    Routine loop() {
        for (;;) co_await next_frame();
    }
};

void BM_RoutinesResumedEachFrame(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    Object& host = world.create_object("Host");
    for (int i = 0; i < count; ++i) {
        auto& w = host.add_component<Waiter>();
        w.start_routine(w.loop());
    }
    // The frame also walks the 10,000 waiting components, so this is an upper bound.
    for (auto _ : state) world.step();
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutinesResumedEachFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DelayedCallsScheduledAndFired(benchmark::State& state) {
    World world;
    auto& host = world.create_object("Host").add_component<Spinner>();
    int fired = 0;
    for (auto _ : state) {
        // One iteration is 1000 calls, so a result of 50 microseconds means 50 ns per call.
        for (int i = 0; i < 1000; ++i) host.invoke("Call", 0, [&fired] { ++fired; });
        world.scheduler().run_due_invokes();
    }
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_DelayedCallsScheduledAndFired)->Unit(benchmark::kMicrosecond);

struct Listener {
    int hits = 0;
    void hit() { ++hits; }
};

void BM_EventWithHundredHandlers(benchmark::State& state) {
    Event<> event;
    // Sized once, up front: the event is given pointers to the elements, and growing the vector
    // later would move them.
    std::vector<Listener> listeners(100);
    for (auto& l : listeners) event.add(&l, &Listener::hit);
    for (auto _ : state) event.raise();
    benchmark::DoNotOptimize(listeners[0].hits);
}
BENCHMARK(BM_EventWithHundredHandlers);

}  // namespace

BENCHMARK_MAIN();
