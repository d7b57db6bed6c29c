/*
 * Takes a level from the finish to the next scene. A truck inside the finish trigger with its
 * trailer attached gets the reward written to prefs, then a routine waits out the applause and
 * switches on the end cutscene. The results panel reads the same prefs keys to count the numbers
 * up. The panels attach their buttons on enable and detach them on disable, and Home and Retry go
 * through leave_through_loading_panel. The results and pause panels stop the clock, so a press
 * first sets the time scale back to 1.
 */
#include "level/level_end.h"

#include "ads/ads_controller.h"
#include "core/prefs_keys.h"
#include "core/static_events.h"
#include "level/audio_manager.h"
#include "level/game_manager.h"
#include "level/ui_manager.h"
#include "platform/physics.h"
#include "platform/tween_ui.h"
#include "platform/world.h"

namespace tg {

namespace {

void play_if_any(std::string_view sound) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySound(sound);
}

void stop_if_any(std::string_view sound) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->StopSound(sound);
}

void set_active(const Ref<Object>& object, bool active) {
    if (Object* o = object.get()) o->set_active(active);
}

// Null for an index outside the list as well as for an empty slot, so callers need one test.
Object* entry(const std::vector<Ref<Object>>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

template <typename T>
void bind(const Ref<Button>& button, T* owner, void (T::*handler)()) {
    if (Button* b = button.get()) b->on_click.add(owner, handler);
}

template <typename T>
void unbind(const Ref<Button>& button, T* owner, void (T::*handler)()) {
    if (Button* b = button.get()) b->on_click.remove(owner, handler);
}

}  // namespace

void leave_through_loading_panel(bool to_menu) {
    UiManager* manager = UiManager::instance.get();
    if (!manager) return;
    // The target is set before the panel is switched on, so it is in place when the panel becomes
    // active.
    if (LoadingPanelController* loading = loading_panel_controller()) {
        loading->state = to_menu ? LoadingPanelController::State::MainMenu
                                 : LoadingPanelController::State::GamePlay;
    }
    set_active(manager->LoadingPanel, true);
}

// ---- LevelFinishHandler --------------------------------------------------------------------

void LevelFinishHandler::on_trigger_stay(Collider& other) {
    if (other.object().layer() != kPlayerTruckLayer) return;
    // Tested while the truck stays inside, so a trailer attached after driving in also counts. B
    // lets one completion through until the object is disabled.
    if (!StaticEventsHolder::IsTrailerAttached || B) return;
    Rigidbody* body = other.attached_rigidbody();
    // Prefers the object that owns the rigidbody, as Onlyonedelay looks for the body there; the
    // collider may sit on a child.
    truck_ = body ? Ref<Object>(&body->object()) : Ref<Object>(&other.object().root());
    invoke("Onlyonedelay", kStopDelay, [this] { Onlyonedelay(); });
    record_completion();
    start_routine(CallLevelComplete(), "CallLevelComplete");
    B = true;
}

void LevelFinishHandler::record_completion() {
    Prefs& p = prefs();
    const int mode = p.get_int("Mode");
    p.set_int(keys::mode_completed_level(mode, p.get_int("SelectedLevel")), 1);
    // The raised number is stored first and read back for the key: with Level at 2, it becomes 3
    // and the key for 3 is set.
    p.set_int("Level", p.get_int("Level") + 1);
    p.set_int(keys::mode_level(mode, p.get_int("Level")), 1);
    p.set_int("LevelCoins", kLevelCoins);
    p.set_int("LevelBonus", kLevelBonus);
    // Adds to what is already there: 500 + 250 = 750 per completion, so a stored 750 becomes 1500.
    // The two values must be written above before they are read here.
    p.set_int("LevelTotal",
              p.get_int("LevelTotal") + p.get_int("LevelCoins") + p.get_int("LevelBonus"));
    p.set_int("Score", p.get_int("Score") + p.get_int("LevelCoins") + p.get_int("LevelBonus"));
    // Whole minutes: 180 / 60 = 3.
    if (kLevelSeconds >= 60) p.set_int("Time", kLevelSeconds / 60);
}

void LevelFinishHandler::Onlyonedelay() {
    Object* truck = truck_.get();
    if (!truck) return;
    if (auto* body = truck->get_component<Rigidbody>()) body->set_kinematic(true);
}

Routine LevelFinishHandler::CallLevelComplete() {
    play_if_any("Applause");
    co_await seconds(kApplauseTime);
    GameManager* manager = GameManager::instance.get();
    if (manager) {
        if (Object* camera = manager->driving_camera_object()) camera->set_active(false);
        const int level = prefs().get_int("SelectedLevel");
        if (Object* cutscene = entry(manager->EndCutScenes, level)) cutscene->set_active(true);
        if (level == 0) {
            set_active(manager->SelectedPlayerTruck, false);
            set_active(manager->SelectedPlayerTrailer, false);
        }
    }
    // Runs on_disable, which clears B, so the finish can be taken again once it is enabled.
    object().set_active(false);
}

void LevelFinishHandler::on_disable() {
    B = false;
}

// ---- GameCompletePanel ---------------------------------------------------------------------

void GameCompletePanel::on_enable() {
    time().set_time_scale(0);
    stop_if_any("All");
    bind(HomeButton, this, &GameCompletePanel::on_home);
    bind(RetryButton, this, &GameCompletePanel::on_retry);
    bind(NextButton, this, &GameCompletePanel::on_next);
}

void GameCompletePanel::on_disable() {
    unbind(HomeButton, this, &GameCompletePanel::on_home);
    unbind(RetryButton, this, &GameCompletePanel::on_retry);
    unbind(NextButton, this, &GameCompletePanel::on_next);
}

void GameCompletePanel::start() {
    start_routine(count_up(), "count_up");
}

Routine GameCompletePanel::count_up() {
    // Real seconds, because on_enable has set the time scale to 0 and scaled time stands still;
    // the counters ignore the scale for the same reason.
    co_await real_seconds(kCounterDelay);
    Tweens& tweens = Tweens::of(world());
    tweens.set_default_ignore_time_scale(true);
    const Prefs& p = prefs();
    auto count = [&](const Ref<Text>& text, const char* key) {
        Text* t = text.get();
        return t ? tween::counter(*t, 0, p.get_int(key), kCounterTime) : Tween{};
    };
    count(LevelCoins, "LevelCoins");
    count(LevelBonus, "LevelBonus");
    count(LevelTime, "Time");
    Tween total = count(TotalReward, "LevelTotal");
    // Captured by value as a pointer, since the callback fires after this routine and its locals
    // have ended.
    World* w = &world();
    if (total.active()) {
        total.on_complete([w] { Tweens::of(*w).set_default_ignore_time_scale(false); });
    } else {
        // Without a running total counter no callback would come, so the shared default is put
        // back here.
        tweens.set_default_ignore_time_scale(false);
    }
}

void GameCompletePanel::ButtonPressed(std::string_view str) {
    time().set_time_scale(1);
    play_if_any("Click");
    if (str == "Home") {
        leave_through_loading_panel(true);
    } else if (str == "Retry") {
        leave_through_loading_panel(false);
    } else if (str == "Next") {
        const int level = prefs().get_int("SelectedLevel");
        // Stored before the nested Retry, which reloads gameplay with this value: 3 gives 4, and
        // 4, the last index, gives 0.
        prefs().set_int("SelectedLevel", level < kLastLevelIndex ? level + 1 : 0);
        if (AdsController* ads = AdsController::Instance.get()) {
            ads->ShowInterstitialAd_Loading_Admob(0);
        }
        ButtonPressed("Retry");
    }
    object().set_active(false);
}

// ---- GamePauseHandler ----------------------------------------------------------------------

void GamePauseHandler::on_enable() {
    time().set_time_scale(0);
    // Each of the three buttons starts this sound again in ButtonPressed.
    stop_if_any("AudioListner");
    bind(HomeButton, this, &GamePauseHandler::on_home);
    bind(RetryButton, this, &GamePauseHandler::on_retry);
    bind(ResumeButton, this, &GamePauseHandler::on_resume);
}

void GamePauseHandler::on_disable() {
    unbind(HomeButton, this, &GamePauseHandler::on_home);
    unbind(RetryButton, this, &GamePauseHandler::on_retry);
    unbind(ResumeButton, this, &GamePauseHandler::on_resume);
}

void GamePauseHandler::ButtonPressed(std::string_view str) {
    time().set_time_scale(1);
    play_if_any("Click");
    if (str == "Home" || str == "Retry") {
        stop_if_any("All");
        play_if_any("AudioListner");
        leave_through_loading_panel(str == "Home");
    } else if (str == "Resume") {
        if (UiManager* manager = UiManager::instance.get())
            set_active(manager->GamePlayCanvas, true);
        play_if_any("AudioListner");
    }
    object().set_active(false);
}

// ---- LevelFailPanel ------------------------------------------------------------------------

void LevelFailPanel::on_enable() {
    bind(HomeButton, this, &LevelFailPanel::on_home);
    bind(RetryButton, this, &LevelFailPanel::on_retry);
}

void LevelFailPanel::on_disable() {
    unbind(HomeButton, this, &LevelFailPanel::on_home);
    unbind(RetryButton, this, &LevelFailPanel::on_retry);
}

void LevelFailPanel::ButtonPressed(std::string_view str) {
    // This panel's on_enable does not stop the clock; setting 1 here makes time run normally
    // whatever was set before.
    time().set_time_scale(1);
    play_if_any("Click");
    stop_if_any("All");
    play_if_any("AudioListner");
    leave_through_loading_panel(str == "Home");
    object().set_active(false);
}

}  // namespace tg
