/*
 * Plays one level with the autopilot and tells its story in printed lines. run_autoplay() advances
 * the world a frame at a time and then lets LevelWatcher poll the game's managers and preferences;
 * nothing in the level calls the watcher. One-way flags keep a condition that lasts many frames
 * down to one line. Contacts are the exception to polling: counters attached to the truck and
 * trailer gather them through collision callbacks, and the watcher adds them up when the results
 * panel is done.
 */
#include "app/autoplay.h"

#include <cstdio>
#include <string>

#include "level/autopilot.h"
#include "level/game_manager.h"
#include "level/level_end.h"
#include "level/ui_manager.h"
#include "platform/physics.h"
#include "platform/tween_ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace tg::app {

namespace {

constexpr double kCounterWait = 3.0;  // real seconds the results counters get

bool active(const Ref<Object>& o) {
    return o && o->active_in_hierarchy();
}

// The index comes from a stored preference and may not fit the list. For a list of five, -1 and 5
// both give null, which the watchers treat as an object that is not there.
Object* entry(const std::vector<Ref<Object>>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

// Counts the truck's and trailer's contacts with traffic and pedestrians.
class ContactCounter : public Component {
  public:
    int traffic = 0;
    int pedestrians = 0;

    // Counts beginnings of contact, not vehicles: touching the same one twice adds two.
    void on_collision_enter(const Collision& hit) override {
        if (hit.game_object && hit.game_object->compare_tag("Vehicle")) ++traffic;
    }
    void on_trigger_enter(Collider& other) override {
        // The collider hit may sit on a child of the pedestrian, so the tag is read from the
        // object that carries the rigidbody, and from the collider's own object only when there is
        // none.
        Rigidbody* body = other.attached_rigidbody();
        if ((body ? body->object() : other.object()).compare_tag("Human")) ++pedestrians;
    }
};

// Watches the level and prints each step of its road once.
class LevelWatcher {
  public:
    LevelWatcher(World& world, std::ostream& out) : world_(world), out_(out) {}

    // True once the results panel has shown its final numbers.
    bool poll() {
        GameManager* manager = GameManager::instance.get();
        // No manager yet means the level is not up; the caller keeps stepping and asks again.
        if (!manager) return false;
        const int level = world_.prefs().get_int("SelectedLevel");
        watch_cutscene(entry(manager->StartCutScenes, level), start_cutscene_, "start cutscene");
        watch_truck(*manager);
        watch_pickup(*manager, level);
        watch_attach(*manager);
        watch_finish();
        watch_cutscene(entry(manager->EndCutScenes, level), end_cutscene_, "end cutscene");
        // A failure is reported but does not end the run, which goes on to the results panel or
        // the time limit.
        if (!failed_ && active(manager->levelfailObj)) {
            failed_ = true;
            say("level failed (a fail object was touched)");
        }
        return watch_results();
    }

    void say(const std::string& what) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%7.2fs] ", world_.time().time());
        out_ << stamp << what << '\n';
        out_.flush();
    }

  private:
    struct CutsceneState {
        Ref<Object> seen;
        bool started = false;
        bool ended = false;
    };

    void watch_cutscene(Object* cutscene, CutsceneState& state, const char* name) {
        if (!state.started && cutscene && cutscene->active_in_hierarchy()) {
            state.started = true;
            state.seen = cutscene;
            say(std::string(name) + " starts");
        }
        // The end is judged on the object remembered at the start: it must be gone or about to be
        // destroyed. A cutscene that is merely switched off does not count as ended.
        if (state.started && !state.ended && (!state.seen || state.seen->destroy_pending())) {
            state.ended = true;
            say(std::string(name) + " ends");
        }
    }

    void watch_truck(GameManager& manager) {
        // Checked apart from the truck, and before the early return below, because the trailer may
        // become active on a later frame. The flag keeps a second counter from being added on the
        // next poll.
        if (!counted_trailer_ && active(manager.SelectedPlayerTrailer)) {
            counted_trailer_ = true;
            trailer_contacts_ = &manager.SelectedPlayerTrailer->add_component<ContactCounter>();
        }
        if (spawned_ || !active(manager.SelectedPlayerTruck)) return;
        spawned_ = true;
        truck_contacts_ = &manager.SelectedPlayerTruck->add_component<ContactCounter>();
        Vec3 p = manager.SelectedPlayerTruck->transform().position();
        char text[128];
        std::snprintf(text, sizeof text, "spawn: truck %d of level %d at (%.1f, %.1f)",
                      world_.prefs().get_int("SelectedTruck"), manager.levelno, p.x, p.z);
        say(text);
    }

    void watch_pickup(GameManager& manager, int level) {
        if (picked_up_) return;
        Object* guides = entry(manager.endPath, level);
        if (guides && guides->active_self() && active(manager.SelectedPlayerTruck)) {
            picked_up_ = true;
            say("pickup: truck placed before the trailer, route to the finish shown");
        }
    }

    void watch_attach(GameManager& manager) {
        if (attached_) return;
        Object* trailer = manager.SelectedPlayerTrailer.get();
        // A missing trailer, or one without the component, simply leaves the question open for the
        // next poll.
        auto* coupling = trailer ? trailer->get_component<TrailerController>() : nullptr;
        if (coupling && coupling->attached()) {
            attached_ = true;
            say("attach: trailer coupled to the truck");
        }
    }

    void watch_finish() {
        const int completions = world_.prefs().get_int("Level");
        const int score = world_.prefs().get_int("Score");
        // Compared with the count taken when the watcher was made, so levels completed in earlier
        // runs are not reported. With 4 stored at the start, the line appears once the count reads
        // 5.
        if (!finished_ && completions != start_completions_) {
            finished_ = true;
            say("finish: level " + std::to_string(world_.prefs().get_int("SelectedLevel")) +
                " completed (\"Level\" now " + std::to_string(completions) + ")");
        }
        // Can report many times, once per change. From 100 to 350 it prints "+250"; from 350 to
        // 300 it prints "-50", the minus sign coming from the number itself.
        if (score != last_score_) {
            say("coins: Score " + std::to_string(score) + " (" + (score >= last_score_ ? "+" : "") +
                std::to_string(score - last_score_) + ")");
            last_score_ = score;
        }
    }

    bool watch_results() {
        UiManager* ui = UiManager::instance.get();
        Object* panel = ui ? ui->CompletePanel.get() : nullptr;
        if (!panel || !panel->active_in_hierarchy()) return false;
        auto* results = panel->get_component<GameCompletePanel>();
        // The first sight of the panel starts the wait, in real time so that it passes even if
        // game time stands still.
        if (results_shown_at_ < 0) {
            results_shown_at_ = world_.time().real_time();
            say("results panel shown");
        }
        // The counters are done when the label shows the stored total, formatted in the same way.
        // A missing panel component or label counts as not done.
        const bool counted = results && results->TotalReward &&
                             results->TotalReward->text() ==
                                 with_thousands_separators(world_.prefs().get_int("LevelTotal"));
        // After the wait the run is reported anyway, so a label that never matches cannot hold it
        // up.
        if (!counted && world_.time().real_time() - results_shown_at_ < kCounterWait) return false;
        auto text = [](const Ref<Text>& t) { return t ? t->text() : std::string("?"); };
        if (results) {
            say("results: coins " + text(results->LevelCoins) + ", bonus " +
                text(results->LevelBonus) + ", time " + text(results->LevelTime) + ", total " +
                text(results->TotalReward));
        }
        int traffic = 0, walkers = 0;
        // Either reference may be empty, for a trailer that never became active for instance; it
        // then adds nothing.
        for (const Ref<ContactCounter>* counter : {&truck_contacts_, &trailer_contacts_}) {
            if (ContactCounter* c = counter->get()) {
                traffic += c->traffic;
                walkers += c->pedestrians;
            }
        }
        say("contacts on the way: " + std::to_string(traffic) + " with traffic, " +
            std::to_string(walkers) + " with pedestrians");
        return true;
    }

    World& world_;
    std::ostream& out_;
    CutsceneState start_cutscene_;
    CutsceneState end_cutscene_;
    bool spawned_ = false;
    bool picked_up_ = false;
    bool attached_ = false;
    bool finished_ = false;
    bool failed_ = false;
    bool counted_trailer_ = false;
    Ref<ContactCounter> truck_contacts_;
    Ref<ContactCounter> trailer_contacts_;
    // This and the score below are read through world_ as the watcher is built, so they must stay
    // declared after it.
    int start_completions_ = world_.prefs().get_int("Level");
    int last_score_ = world_.prefs().get_int("Score");
    // Negative until the panel has been seen.
    double results_shown_at_ = -1;
};

}  // namespace

void request_autoplay(World& world) {
    AutopilotRequest::of(world).on = true;
}

// Steps first and polls after, so each poll sees a finished frame. With the default limit of 600
// it gives up at 600 s of game time or 1200 s of real time, whichever comes first.
int run_autoplay(World& world, std::ostream& out, std::ostream& err, double game_time_limit,
                 const std::function<void()>& step) {
    LevelWatcher watcher(world, out);
    // The first alert of the run (content that did not load) says why a level never ended. The
    // scene was built before the autopilot took over, so it may be written already.
    std::string first_error;
    for (const LogLine& line : world.log().history()) {
        if (line.alert) {
            first_error = line.text;
            break;
        }
    }
    const int capture = world.log().add_capture([&first_error](const LogLine& line) {
        if (line.alert && first_error.empty()) first_error = line.text;
    });
    // Removes the capture on every way out of the function. The capture writes to the local
    // first_error, so it must be gone before that string is; being declared later, this is
    // destroyed earlier.
    struct Release {
        Log& log;
        int token;
        ~Release() { log.remove_capture(token); }
    } release{world.log(), capture};
    // Real time bounds it too, for a level left with its time frozen.
    while (world.time().time() < game_time_limit &&
           world.time().real_time() < 2 * game_time_limit) {
        if (step)
            step();
        else
            world.step();
        // Asked before the quit, so results completed on the frame of a quit still count as
        // reached.
        if (watcher.poll()) return 0;
        if (world.device().quit_requested()) {
            watcher.say("quit before the results panel");
            return 0;
        }
    }
    err << "truckgame: autoplay: level " << world.prefs().get_int("SelectedLevel")
        << " did not reach its results panel within " << game_time_limit << " s of game time";
    if (!first_error.empty()) err << "; the first error was: " << first_error;
    err << "\n";
    return 1;
}

}  // namespace tg::app
