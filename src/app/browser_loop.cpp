#include "app/browser_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <string>

#include "app/script_driver.h"
#include "engine/prefs_file.h"
#include "platform/nav.h"
#include "platform/script_hooks.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace tg::app {

namespace {

using Clock = std::chrono::steady_clock;

// A tab in the background gets no frames; the first one after it must not be a leap.
constexpr double kLongestFrame = 0.25;

struct BrowserSession {
    std::unique_ptr<World> world;
    std::unique_ptr<PrefsFile> file;
    std::unique_ptr<WindowMode> window;
    Clock::time_point previous = Clock::now();
    bool first = true;
};

// Exit: the save is flushed, the loop stops and the page says the game has ended.
EM_JS(void, web_game_ended, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});

// The page's one way in (truckgame_probe): the session the browser runs. A JS entry point
// takes no argument of ours, so it is kept here, set once when the loop starts.
BrowserSession* running_session = nullptr;

Rect screen_rect_of(Object& o) {
    if (auto* rt = o.get_component<RectTransform>()) return rt->screen_rect();
    if (auto* w = o.get_component<Widget>()) return w->screen_rect();
    return {};
}

// The agents that walk the navigation mesh: how many, how many stand on it, how many move.
nlohmann::json mesh_walkers(World& world) {
    nlohmann::json out;
#ifdef TRUCKGAME_NO_NAVIGATION
    out["navigation"] = false;
#else
    out["navigation"] = true;
#endif
    int agents = 0, on_mesh = 0, moving = 0;
    for (NavMeshAgent* agent : world.find_objects_of_type<NavMeshAgent>()) {
        ++agents;
        on_mesh += agent->on_mesh() ? 1 : 0;
        moving += agent->velocity().length() > 0.1f ? 1 : 0;
    }
    out["agents"] = agents;
    out["on_mesh"] = on_mesh;
    out["moving"] = moving;
    return out;
}

// What a test in the page may ask, read only: "object:PATH" (found, active, its rectangle in
// drawable pixels from the bottom left), "pref:KEY", "scene", "ads-idle", "truck" (the
// player's: position, speed, engine, throttle, steering), "walkers" (see mesh_walkers); also
// the screen size.
nlohmann::json probe(World& world, const std::string& query) {
    nlohmann::json out;
    const Vec2 screen = UiSystem::of(world).screen_size();
    out["screen"] = {screen.x, screen.y};
    if (query.rfind("object:", 0) == 0) {
        PathMatch match = resolve_path(world, query.substr(7));
        out["found"] = match.object != nullptr;
        if (!match.object) {
            out["error"] = match.error;
            return out;
        }
        const Rect r = screen_rect_of(*match.object);
        out["active"] = match.object->active_in_hierarchy();
        out["rect"] = {r.x, r.y, r.width, r.height};
    } else if (query.rfind("pref:", 0) == 0) {
        const std::string key = query.substr(5);
        out["present"] = world.prefs().has_key(key);
        out["value"] = world.prefs().get_int(key);
    } else if (query == "scene") {
        out["index"] = world.scenes().active_index();
        out["name"] = world.scenes().active_name();
    } else if (query == "truck") {
        for (VehicleController* truck : world.find_objects_of_type<VehicleController>()) {
            if (!truck->player_input) continue;
            const Vec3 p = truck->transform().position();
            out["position"] = {p.x, p.y, p.z};
            out["speed_kmh"] = truck->speed_kmh();
            out["engine_on"] = truck->engine_on();
            out["throttle"] = truck->throttle();
            out["steering"] = truck->steering();
            break;
        }
    } else if (query == "walkers") {
        out.update(mesh_walkers(world));
    } else if (query == "ads-idle") {
        ScriptHooks& hooks = ScriptHooks::of(world);
        out["idle"] = !hooks.ads_idle || hooks.ads_idle();
    } else {
        out["error"] = "unknown query";
    }
    return out;
}

void browser_frame(void* arg) {
    auto& s = *static_cast<BrowserSession*>(arg);
    if (s.world->device().quit_requested()) {
        s.file->flush(s.world->prefs());
        emscripten_cancel_main_loop();
        web_game_ended();
        return;
    }
    const Clock::time_point now = Clock::now();
    double dt = s.first ? 1.0 / s.world->device().effective_frame_rate()
                        : std::chrono::duration<double>(now - s.previous).count();
    s.first = false;
    s.previous = now;
    s.window->frame(std::clamp(dt, 0.0, kLongestFrame));
}

}  // namespace

EM_JS(void, web_game_stopped, (int exit_code), {
    if (Module.onGameStopped) Module.onGameStopped(exit_code);
});

void tell_page_game_stopped(int exit_code) {
    web_game_stopped(exit_code);
}

EM_JS(int, web_draws_in_software, (), { return Module.softwareRenderer ? 1 : 0; });

bool page_draws_in_software() {
    return web_draws_in_software() != 0;
}

void hand_frames_to_browser(std::unique_ptr<World> world, std::unique_ptr<PrefsFile> file,
                            std::unique_ptr<WindowMode> window) {
    auto* session = new BrowserSession{std::move(world), std::move(file), std::move(window)};
    running_session = session;
    // 0: at the browser's own frame rate (requestAnimationFrame); true: never returns.
    emscripten_set_main_loop_arg(browser_frame, session, 0, true);
    std::abort();  // not reached
}

}  // namespace tg::app

// The answer lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* truckgame_probe(const char* query) {
    static std::string answer;
    using tg::app::running_session;
    answer = running_session ? tg::app::probe(*running_session->world, query ? query : "").dump()
                             : R"({"error":"the game is not running yet"})";
    return answer.c_str();
}

#endif
