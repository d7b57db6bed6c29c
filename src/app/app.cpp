/*
 * Takes the options through to an exit code around one World. The save is loaded into the world's
 * preference store and the presets are laid over it; a window, if wanted, is opened before the
 * engine is installed, because the engine setup depends on it. Then one of four loops plays the
 * game: the autopilot, a script, the window's own loop or a bounded run of headless frames.
 * Failures during setup return their exit code before a scene is built.
 */
#include "app/app.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/browser_loop.h"
#include "app/frame_hash.h"
#include "app/script_driver.h"
#include "app/window_mode.h"
#include "content/scenes.h"
#include "content/startup/startup_scene.h"
#include "engine/install.h"
#include "engine/prefs_file.h"
#include "platform/world.h"

namespace tg::app {

namespace {

// Saves the store at the end of every frame that changed it.
class PrefsPersistence : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::prefs;
    // The file is borrowed, not owned, so it has to stay alive for as long as the world runs
    // frames.
    explicit PrefsPersistence(PrefsFile& file) : file_(file) {}
    void end_frame(World& world) override { file_.flush_if_dirty(world.prefs()); }

  private:
    PrefsFile& file_;
};

constexpr int kDefaultHeadlessFrames = 900;  // 30 s at the phone frame rate
constexpr double kResultsHoldSeconds = 3;    // the autopilot's results, watched in a window

// Called after the save is loaded, so a preset replaces the stored value of the same key. A value
// that is not a 32-bit integer is taken as a string.
void apply_presets(const Options& options, Prefs& prefs) {
    for (const auto& [key, value] : options.preset_prefs) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            prefs.set_int(key, *number);
        } else {
            prefs.set_string(key, std::get<std::string>(value));
        }
    }
}

// Has to be called before boot(), or the load of the first scene goes unprinted.
void report_scene_loads(World& world) {
    world.scenes().loaded.add([&world](int index) {
        std::printf("[%7.2fs] scene %d \"%s\" loaded\n", world.time().time(), index,
                    world.scenes().active_name().c_str());
        std::fflush(stdout);
    });
}

// Registers the scenes before either branch loads one. A start in another scene passes over the
// start-up scene, so the persistent objects are built here before that scene loads.
void boot(World& world, const Options& options) {
    content::register_scenes(world);
    if (options.scene && *options.scene != content::kStartupScene) {
        {
            // The inner braces end this scope before load_scene_now() runs.
            World::BuildScope scope(world);
            content::build_persistent_objects(world);
        }
        world.load_scene_now(*options.scene);
    } else {
        world.load_scene_now(content::kStartupScene);
    }
}

void print_stats(const WindowMode& window) {
    std::printf("%s; peak memory %.0f MB\n", window.stats().summary().c_str(), peak_memory_mb());
}

// The autopilot's level drawn in the window, frame for frame as headless; the results stay up
// a moment before the window goes.
int watch_autoplay(World& world, WindowMode& window, const Options& options) {
    int result = run_autoplay(world, std::cout, std::cerr, kAutoplayGameTimeLimit,
                              [&window] { window.step_frame(); });
    // A quit also gives 0, so it is asked for separately: a window the player closed is not held
    // open. At 30 frames a second the hold is 3 * 30 = 90 frames.
    if (result == 0 && !world.device().quit_requested()) {
        window.run(static_cast<int>(kResultsHoldSeconds * world.device().effective_frame_rate()));
    }
    if (options.stats) print_stats(window);
    return result;
}

}  // namespace

int run(const Options& options) {
    // Parsed before the save is opened, so a script with an error ends the run without touching
    // the data directory.
    std::optional<Script> script;
    if (options.script) {
        ParsedScript parsed = load_script(*options.script);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "truckgame: %s\n", parsed.error.c_str());
            return kExitUsage;
        }
        script = std::move(parsed.script);
    }
    // On the heap: a browser's loop (hand_frames_to_browser) keeps it after run() has gone.
    auto owned_world = std::make_unique<World>();
    World& world = *owned_world;
    world.set_seed(options.seed);
    world.log().set_forced_output(options.keep_log);
    world.device().override_system_memory_mb(options.memory_mb);
    world.device().override_city_load({options.traffic_budget, options.pedestrians});

    auto data_dir = options.data_dir.empty() ? PrefsFile::default_data_dir() : options.data_dir;
    PrefsOpenResult opened = PrefsFile::open(data_dir, world.log());
    if (opened.status != PrefsOpenStatus::Opened) {
        std::fprintf(stderr, "truckgame: %s\n", opened.message.c_str());
        return kExitDataDir;
    }
    PrefsFile& file = *opened.file;
    file.load(world.prefs());
    apply_presets(options, world.prefs());
    world.add_system<PrefsPersistence>(file);
    if (options.trace_hash && !record_frame_hashes(world, *options.trace_hash)) {
        std::fprintf(stderr, "truckgame: --trace-hash: cannot write %s\n",
                     options.trace_hash->c_str());
        return kExitUsage;
    }

    std::unique_ptr<WindowMode> window;
    if (wants_window(options, display_available())) {
        std::string why;
        window = WindowMode::open(world, options, data_dir / "screenshots", &why);
        // With --window a failure to open ends the run; otherwise it is only noted below and the
        // game goes on headless.
        if (!window && options.window) {
            std::fprintf(stderr, "truckgame: --window: no window could be opened: %s\n",
                         why.c_str());
            return kExitNoWindow;
        }
        if (!window)
            std::fprintf(stderr, "truckgame: no window (%s); running headless\n", why.c_str());
    }
    EngineSetup engine{window ? EngineMode::windowed : EngineMode::headless, options.seed,
                       sdk::SdkSetup{data_dir, {}, options.ads_test_mode, options.ads_debug, {}},
                       data_dir / "navmesh"};
    // These settings have to be in place before install_engine() receives the setup.
    if (window) {
        // Test ads are drawn; a player closes them, a script or the autopilot has no one to.
        engine.sdk.settings.ads.auto_close = !player_closes_ads(options);
        engine.sdk.settings.ads.screen_width = window->width();
    }
    try {
        install_engine(world, engine);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "truckgame: %s\n", e.what());
        return kExitDataDir;
    }

    report_scene_loads(world);
    if (options.autoplay) {
        // A copy, so that the scene can be filled in: with none named, the autopilot starts in the
        // gameplay scene, where a plain start would take the start-up scene.
        Options play = options;
        if (!play.scene) play.scene = content::kGameplayScene;
        request_autoplay(world);
        world.log().set_output_enabled(false);  // as the start-up scene does; --log keeps it
        boot(world, play);
        int result = window ? watch_autoplay(world, *window, options)
                            : run_autoplay(world, std::cout, std::cerr);
        file.flush(world.prefs());
        return result;
    }
    boot(world, options);
    if (script) {
        ScriptDriver driver(world, std::cout, std::cerr);
        if (window) driver.set_frontend(window->script_frontend());
        driver.set_frame_cap(options.frames);
        int result = driver.run(*script);
        file.flush(world.prefs());
        if (window && options.stats) print_stats(*window);
        return result;
    }
    if (window) {
#ifdef __EMSCRIPTEN__
        // Only the pointers move, so the objects stay where they are on the heap and the browser's
        // session owns them from here. The call never returns, so the native loop below is not
        // reached in a browser.
        hand_frames_to_browser(std::move(owned_world), std::move(opened.file), std::move(window));
#endif
        window->run(options.frames);
        file.flush(world.prefs());
        if (options.stats) print_stats(*window);
        return kExitOk;
    }

    const int frames = options.frames.value_or(kDefaultHeadlessFrames);
    world.run_frames(frames);
    file.flush(world.prefs());
    std::printf("[%7.2fs] stopped after %lld frames\n", world.time().time(),
                static_cast<long long>(world.time().frame_count()));
    return kExitOk;
}

}  // namespace tg::app
