// UI costs: finding the widget under a pointer on a busy canvas, and laying out a long
// message with the real font.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/install.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace {

using namespace tg;

// 500 widgets: 10 panels of 49 buttons (each an image with a label), a full-screen background
// and a few overlays.
struct BusyCanvas {
    World world;
    Object* canvas = nullptr;

    BusyCanvas() {
        install_engine(world);
        canvas = &world.create_object("Canvas");
        canvas->add_component<Canvas>();
        Object& background = rect("Background", *canvas, {0, 0}, {1920, 1080});
        background.add_component<Image>();
        // Counts the background, buttons and labels, but not the panels: 1 + 10 * 24 * 2 = 481,
        // which leaves 19 overlays to reach 500.
        int widgets = 1;
        for (int p = 0; p < 10; ++p) {
            Object& panel = rect("Panel", background, {0, 0}, {1920, 1080});
            panel.add_component<CanvasGroup>();
            for (int b = 0; b < 24; ++b) {
                // Each panel holds one row of 24 buttons, with x from -900 to 825 and y from -500
                // for the first panel to 400 for the last. The panels themselves are all full size
                // and lie over one another.
                Vec2 at{-900.0f + 75.0f * b, -500.0f + 100.0f * p};
                Object& button = rect("Button", panel, at, {70, 90});
                button.add_component<Image>();
                button.add_component<Button>();
                Object& label = rect("Label", button, {0, 0}, {60, 40});
                label.add_component<Text>().set_text("Go");
                widgets += 2;
            }
        }
        while (widgets < 500) {
            // The overlays are children of the canvas, created after the background, and are
            // stacked on one spot.
            rect("Overlay", *canvas, {800, 450}, {100, 100}).add_component<Image>();
            ++widgets;
        }
    }

    // Adds the RectTransform before the caller adds any visible component. The returned object
    // belongs to the world, so the reference must not outlive it.
    Object& rect(const char* name, Object& parent, Vec2 pos, Vec2 size) {
        Object& o = world.create_object(name, &parent);
        o.add_component<RectTransform>().place(pos, size);
        return o;
    }
};

void BM_RaycastOverFiveHundredWidgets(benchmark::State& state) {
    BusyCanvas ui;
    UiSystem& system = UiSystem::of(ui.world);
    // Points over buttons in the first and the last panel, and over the bare background.
    const Vec2 points[] = {{40, 30}, {600, 340}, {1200, 650}, {640, 700}};
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through the four points, so the result averages their costs; DoNotOptimize keeps
        // the otherwise unused result from being dropped.
        benchmark::DoNotOptimize(system.raycast(points[i++ % 4]));
    }
}
BENCHMARK(BM_RaycastOverFiveHundredWidgets)->Unit(benchmark::kMicrosecond);

void BM_TapDispatchedOverFiveHundredWidgets(benchmark::State& state) {
    BusyCanvas ui;
    UiSystem& system = UiSystem::of(ui.world);
    for (auto _ : state) {
        // Press and release are queued at the same point before a single step, so the time covers
        // the whole world step as well as the pointer work.
        system.queue_pointer(PointerAction::Down, {600, 340});
        system.queue_pointer(PointerAction::Up, {600, 340});
        ui.world.step();
    }
}
BENCHMARK(BM_TapDispatchedOverFiveHundredWidgets)->Unit(benchmark::kMicrosecond);

void BM_LayoutOfAFiveHundredCharacterMessage(benchmark::State& state) {
    World world;
    install_engine(world);
    Object& canvas = world.create_object("Canvas");
    canvas.add_component<Canvas>();
    Object& box = world.create_object("Box", &canvas);
    box.add_component<RectTransform>().place({0, 0}, {1536, 200});
    Text& text = box.add_component<Text>();
    text.set_font_size(44);
    text.set_word_wrap(true);
    std::string messages[2];
    // The sentence has 60 characters, so nine copies make 540, which are then cut to exactly 500.
    for (std::string& m : messages) {
        while (m.size() < 500) m += "Your progress is saved on this phone only, so keep it safe. ";
        m.resize(500);
    }
    messages[1][0] = 'y';  // a different text each time, so nothing is reused
    std::size_t i = 0;
    for (auto _ : state) {
        text.set_text(messages[i++ % 2]);
        // Asking for the height inside the loop makes the layout part of the measured work.
        benchmark::DoNotOptimize(text.preferred_height());
    }
    state.counters["lines"] = static_cast<double>(text.layout().total_lines);
}
BENCHMARK(BM_LayoutOfAFiveHundredCharacterMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
