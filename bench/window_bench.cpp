// Frame time of the windowed renderer on the street showcase at 1280 x 720: scene filled,
// drawn, finished and presented. Run under a display (Xvfb with software GL works):
//   xvfb-run -a -s "-screen 0 1280x720x24" window_bench --benchmark_repetitions=5
// Extra flags: --shots=DIR writes a screenshot per weather into DIR and exits;
//              --interactive opens the window and shows the street until it is closed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/window/window_backend.h"
#include "support/showcase_scene.h"

namespace {

using namespace tg::gl;

// Opens a window and runs the showcase in one of three ways: a timed benchmark, one picture per
// weather, or a live view. All three get their window here, and a null result leaves the reason in
// error. Each pass polls events, updates the scene, fills the draw list, draws and then presents.
// Only the live view turns vsync on, since waiting for the display would distort the timings.
std::unique_ptr<WindowBackend> open_window(bool vsync, std::string* error) {
    WindowOptions options;
    options.title = "Truck Game - street showcase";
    options.vsync = vsync;
    options.controllers = false;
    return WindowBackend::open(options, error);
}

// Stops short of presenting, so that a caller can wait for the GPU or take a screenshot of the
// drawn frame first.
void frame(WindowBackend& window, ShowcaseScene& scene, DrawList& list, float dt) {
    window.poll_events();
    scene.update(dt);
    scene.fill(list, window.width(), window.height());
    window.draw(list);
}

void BM_ShowcaseFrame(benchmark::State& state) {
    std::string error;
    auto window = open_window(false, &error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    ShowcaseScene scene(window->renderer(), static_cast<ShowcaseWeather>(state.range(0)));
    DrawList list;
    // Five frames run untimed, so that first-use costs stay out of the result.
    for (int i = 0; i < 5; ++i) frame(*window, scene, list, 1.0f / 60);
    for (auto _ : state) {
        frame(*window, scene, list, 1.0f / 60);
        // Finish blocks until the GL commands are complete; without it the loop could time little
        // more than their submission.
        window->api().Finish();
        window->present();
    }
    state.counters["draw_calls"] = window->renderer().stats().draw_calls;
    state.counters["triangles"] = window->renderer().stats().triangles;
    state.SetLabel(window->context().renderer + ", " + std::to_string(window->width()) + "x" +
                   std::to_string(window->height()));
}
// Wall time is used because CPU time would leave out the periods this thread spends waiting for
// rendering.
BENCHMARK(BM_ShowcaseFrame)
    ->ArgName("weather")
    ->Arg(static_cast<int>(ShowcaseWeather::day))
    ->Arg(static_cast<int>(ShowcaseWeather::rain))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Returns the exit code for main. The first failure ends the run with 1, and pictures already
// written stay in place.
int write_shots(const std::string& dir) {
    std::string error;
    auto window = open_window(false, &error);
    if (!window) {
        std::cerr << "no window: " << error << "\n";
        return 1;
    }
    std::cout << window->context().version << " on " << window->context().renderer << "\n";
    const std::pair<ShowcaseWeather, const char*> weathers[] = {{ShowcaseWeather::day, "day"},
                                                                {ShowcaseWeather::night, "night"},
                                                                {ShowcaseWeather::rain, "rain"},
                                                                {ShowcaseWeather::snow, "snow"}};
    for (const auto& [weather, name] : weathers) {
        ShowcaseScene scene(window->renderer(), weather);
        DrawList list;
        frame(*window, scene, list, 1.0f / 30);
        std::string path = dir + "/showcase_" + name + ".png";
        // Taken before present, since a buffer swap may leave the back buffer's contents
        // undefined.
        if (!window->screenshot(path, &error)) {
            std::cerr << error << "\n";
            return 1;
        }
        window->present();
        std::cout << "wrote " << path << "\n";
    }
    return 0;
}

int interactive() {
    std::string error;
    auto window = open_window(true, &error);
    if (!window) {
        std::cerr << "no window: " << error << "\n";
        return 1;
    }
    int weather = 0;
    auto scene = std::make_unique<ShowcaseScene>(window->renderer(), ShowcaseWeather::day);
    DrawList list;
    while (!window->quit_requested()) {
        for (const WindowEvent& e : window->poll_events()) {
            if (e.type == WindowEventType::key_down && e.key == "Space") {
                // Steps through 0, 1, 2, 3 and back to 0; the cast below needs the weather values
                // to cover that range.
                weather = (weather + 1) % 4;
                // The new scene is built before the assignment destroys the old one, so both use
                // the renderer for a moment.
                scene = std::make_unique<ShowcaseScene>(window->renderer(),
                                                        static_cast<ShowcaseWeather>(weather));
            }
            if (e.type == WindowEventType::key_down && e.key == "F12")
                window->screenshot("showcase.png", &error);
        }
        // The scene advances by a fixed 1/60 s whatever time has really passed, so its speed
        // follows the frame rate.
        scene->update(1.0f / 60);
        scene->fill(list, window->width(), window->height());
        window->draw(list);
        window->present();
        window->pace(60);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The program's own flags are handled before the benchmark library sees the arguments, as
        // it would report them as unrecognised. The first one found wins, and "--shots=out" passes
        // "out" on.
        if (std::strncmp(argv[i], "--shots=", 8) == 0) return write_shots(argv[i] + 8);
        if (std::strcmp(argv[i], "--interactive") == 0) return interactive();
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Initialize has removed the flags it knows and lowered count, so whatever is left besides the
    // program name is an error.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
