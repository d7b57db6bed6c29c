/*
 * Runs a level's cutscenes and the props inside them. On enable, the start cutscene sets its sky
 * and ambient light and binds the skip button. Its Proceed routine then waits, spawns the player
 * through GameManager unless that was done early, turns the gameplay objects on and destroys the
 * cutscene. A skip restarts that routine with no wait, so both paths share one hand-over. The end
 * cutscene hides the gameplay objects, waits, then shows the results panel and an interstitial.
 */
#include "level/cutscenes.h"

#include "ads/ads_controller.h"
#include "level/attach_cutscene.h"
#include "level/audio_manager.h"
#include "level/game_manager.h"
#include "level/ui_manager.h"
#include "platform/render.h"
#include "platform/tween_render.h"
#include "platform/world.h"

namespace tg {

namespace {

// Does nothing for an empty reference, so a level without a trailer can pass its unset trailer
// here.
void enable_hook_up(const Ref<Object>& vehicle) {
    Object* v = vehicle.get();
    if (!v) return;
    if (auto* hook = v->get_component<ObjectsInChildren>()) hook->set_enabled(true);
}

// The routine is started on the manager rather than on the cutscene, because Proceed destroys the
// cutscene's object moments after asking for the spawn.
void start_spawn() {
    if (GameManager* manager = GameManager::instance.get()) {
        manager->start_routine(manager->InstantiatePlayer(), "InstantiatePlayer");
    }
}

}  // namespace

// ---- StartCutSceneHandler ------------------------------------------------------------------

void StartCutSceneHandler::on_enable() {
    RenderSettings& render = RenderSettings::of(world());
    const GamePlayDataHolder* data = GamePlayDataHolderObject.get();
    // Must be read before the tween below changes the ambient light, since Proceed tweens back to
    // this value at the hand-over.
    DefaultAmbientColor = render.ambient_light;
    if (skyStateObject != SkyState::Day) {
        if (data) render.skybox = data->NightSkyBox;
        tween::ambient_color(world(), TargetAmbientColor, kAmbientTweenTime);
    } else if (data) {
        render.skybox = data->DaySkyBox;
    }
    if (Button* skip = SkipButton.get()) {
        skip->on_click.add(this, &StartCutSceneHandler::SkipCutScene);
        skipBound_ = true;
    }
    // With the early spawn the truck is requested 0.5 s after enabling, while the cutscene still
    // plays; Proceed checks the same flag and then leaves the spawn out.
    if (vehicleInsstart) {
        invoke("StartAfterfewsec", kEarlySpawnDelay, [this] { StartAfterfewsec(); });
    }
}

void StartCutSceneHandler::on_disable() {
    // The flag limits the removal to a handler that on_enable really added, as the button may have
    // been unset then.
    if (Button* skip = SkipButton.get(); skip && skipBound_) {
        skip->on_click.remove(this, &StartCutSceneHandler::SkipCutScene);
    }
    skipBound_ = false;
}

void StartCutSceneHandler::start() {
    restart_proceed(Delay);
}

// Stops the waiting routine before starting another, so that two copies don't both spawn the
// player and hand over.
void StartCutSceneHandler::restart_proceed(float delay) {
    if (proceedRoutine_) stop_routine(proceedRoutine_);
    proceedRoutine_ = start_routine(Proceed(delay), "Proceed");
}

void StartCutSceneHandler::StartAfterfewsec() {
    start_spawn();
}

// Takes the delay as a parameter so that a skip can pass 0. With the default Delay of 6 and no
// early spawn, the truck is requested at 6 s and the hand-over follows 0.01 s later.
Routine StartCutSceneHandler::Proceed(float delay) {
    log().error("Never run more than once");
    co_await seconds(delay);
    log().error("Never run more than once hehe");
    if (!vehicleInsstart) start_spawn();
    GameManager* manager = GameManager::instance.get();
    // Undoes GameManager::start, which switched these objects off for the length of the cutscene.
    if (manager && manager->GameplayData) manager->GameplayData->set_active(true);
    co_await seconds(kHandOverTime);
    // Looked up again because the manager may have gone during the wait.
    manager = GameManager::instance.get();
    if (manager) {
        enable_hook_up(manager->SelectedPlayerTruck);
        enable_hook_up(manager->SelectedPlayerTrailer);
    }
    tween::ambient_color(world(), DefaultAmbientColor, kAmbientTweenTime);
    if (skyStateObject == SkyState::Night && GamePlayDataHolderObject) {
        RenderSettings::of(world()).skybox = GamePlayDataHolderObject->DaySkyBox;
    }
    if (AudioManager* audio = AudioManager::instance.get()) audio->Volumefullerbg();
    // Cleared before the routine ends, so restart_proceed has no finished routine to stop.
    proceedRoutine_ = {};
    world().destroy(object());
}

// In the authoring tool the skip is granted without an ad. Elsewhere it waits for the ad's
// callback, and without an AdsController a click has no effect.
void StartCutSceneHandler::SkipCutScene() {
    if (device().is_authoring_tool()) {
        SkipCutSceneAfterRewardedAd();
        return;
    }
    AdsController* ads = AdsController::Instance.get();
    if (!ads) return;
    // The ad may answer after the cutscene has removed itself: then nothing happens.
    Ref<StartCutSceneHandler> self(this);
    ads->ShowRewardedAd_Admob(
        0,
        [self] {
            if (self) self->SkipCutSceneAfterRewardedAd();
        },
        [self] {
            if (self) self->NoRewardedAdAvailable();
        });
}

// Drops the wait in progress but still runs the whole of Proceed, so a skipped cutscene hands over
// the same way as one watched to its end. Zeroing Delay also covers a start() that comes later.
void StartCutSceneHandler::SkipCutSceneAfterRewardedAd() {
    Delay = 0;
    restart_proceed(0);
    if (AudioManager* audio = AudioManager::instance.get()) audio->Volumefullerbg();
}

void StartCutSceneHandler::NoRewardedAdAvailable() {
    if (UiManager* manager = UiManager::instance.get()) manager->ShowNoRewardedBar();
}

// ---- EndCutSceneHandler --------------------------------------------------------------------

void EndCutSceneHandler::start() {
    GameManager* manager = GameManager::instance.get();
    if (manager && manager->GameplayData) manager->GameplayData->set_active(false);
    start_routine(ProceedEnding(), "ProceedEnding");
    if (AudioManager* audio = AudioManager::instance.get()) audio->VolumeLesserbg();
}

// The panel is shown before the ad is requested, so the results appear even when there is no
// AdsController. Destroying the object comes last because this routine belongs to it.
Routine EndCutSceneHandler::ProceedEnding() {
    co_await seconds(Delay);
    if (UiManager* manager = UiManager::instance.get()) {
        if (Object* panel = manager->CompletePanel.get()) panel->set_active(true);
    }
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowInterstitialAd_Loading_Admob(0);
    } else {
        log().error("EndCutSceneHandler: no AdsController for the results interstitial");
    }
    world().destroy(object());
}

// ---- cutscene props ------------------------------------------------------------------------

void PlayerTruckInstantiateInCS::on_enable() {
    const GamePlayDataHolder* data = GamePlayDataHolderObject.get();
    Object* mount = target.get();
    if (!data || !mount) return;
    const int truck = prefs().get_int("SelectedTruck");
    // Checked against the cutscene list itself, whose length need not match that of PlayerTrucks.
    if (!GamePlayDataHolder::in_range(truck, data->CutSceneTrucks.size())) return;
    const TemplatePtr& model = data->CutSceneTrucks[static_cast<std::size_t>(truck)];
    if (!model) return;
    Object& shown = world().instantiate(*model, mount);
    shown.transform().set_local_position(Vec3::zero());
    shown.transform().set_local_rotation(Quat::identity());
}

void TyreRotationForCS::update() {
    if (Stop) return;
    for (const Ref<Object>& wheel : RotationObject) {
        // Turns about the wheel's own axis, so a steered or tilted wheel still rolls properly. At
        // 660 degrees a frame, each frame shows the wheel 300 degrees further on than the last.
        if (Object* o = wheel.get()) o->transform().rotate(Vec3{rotationX, 0, 0}, Space::Self);
    }
}

// The enum value is the index into the table, so the entries must stay in the order of
// AnimationType: Idle is 14 and picks the fifteenth string. A new type needs its string at the
// same place.
const char* animation_trigger(AnimationType type) {
    static constexpr const char* kTriggers[] = {
        "YellingOnStage",
        "IdleRiffle",
        "LookingThroughFiles",
        "WalkAndTalk",
        "HipHopDance",
        "inspection",
        "Argument",
        "Angry",
        "SittingTalking",
        "SittingIdle",
        "TypingOnKeyboard",
        "KneelingPointing",
        "Nervous",
        "Nervous",
        "Idle",
        "Cheer",
        "StandingClap",
        "StandingTexting",
        "Carrying",
        "CarryingRunning",
        "CarryingWalking",
        "Typing",
        "FemaleTalking",
        "TalkOnPhone",
    };
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kTriggers))) return nullptr;
    return kTriggers[index];
}

namespace {
// Leaves the animator alone when the type has no trigger, as animation_trigger returns null for
// values outside the table.
void set_animation(const Ref<Animator>& animator, AnimationType type) {
    Animator* a = animator.get();
    const char* trigger = animation_trigger(type);
    if (a && trigger) a->set_trigger(trigger);
}
}  // namespace

void CutSceneAIAnimationSelector::on_enable() {
    set_animation(animator, animationType);
}

void AnimalAnimationSelector::on_enable() {
    set_animation(animator, animationType);
}

}  // namespace tg
