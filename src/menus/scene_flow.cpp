/*
 * Handles start-up and screen fades through start hooks and two named messages. The panel keys
 * zeroed here are the ones AcceptButtonPressed reads, so after a reset it leads to the profile
 * panel first. Both fades share one tween handle, and each kills the other's tween before
 * starting.
 */
#include "menus/scene_flow.h"

#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/tween_ui.h"
#include "platform/world.h"

namespace tg {

// ---- SplashScene ---------------------------------------------------------------------------

void SplashScene::start() {
    for (const char* key : {"PrivacyPolicy", "AvatarPanel", "CountryPanel", "ProfilePanel"})
        prefs().set_int(key, 0);
    device().set_sleep_timeout(Device::kSleepNever);
    DisableLogging();
}

void SplashScene::DisableLogging() {
    log().set_output_enabled(false);
}

// ---- SplashSceneHandler --------------------------------------------------------------------

void SplashSceneHandler::start() {
    const bool accepted = prefs().get_int("PrivacyPolicy") == 1;
    if (Object* loading = LoadingScreen.get()) loading->set_active(accepted);
    if (Object* privacy = PrivacyPolicy.get()) privacy->set_active(!accepted);
}

// ---- SceneLoad -----------------------------------------------------------------------------

void SceneLoad::start() {
    scenes().load(kMenuScene);
}

// ---- DontDestroyOnLoad ---------------------------------------------------------------------

void DontDestroyOnLoad::start() {
    world().dont_destroy_on_load(object());
}

// ---- CanvasFadeController ------------------------------------------------------------------

void CanvasFadeController::awake() {
    // The names are matched as text, so renaming one here without its senders still compiles but
    // the fade no longer runs.
    on_message("StartFade", [this](const std::any&) { StartFade(); });
    on_message("StopFade", [this](const std::any&) { StopFade(); });
}

void CanvasFadeController::StartFade() {
    CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->set_interactable(false);
    group->set_blocks_raycasts(false);
    group->set_alpha(1);
    // A fade-in left running would keep raising alpha and, on finishing, let the faded-out screen
    // take input again.
    fade_.kill();
    fade_ = tween::fade(*group, 0, kFadeTime).set_ease(Ease::InOutSine);
}

void CanvasFadeController::StopFade() {
    log().error("ssss");
    CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->set_alpha(0);
    fade_.kill();
    // The group may be destroyed during the one-second fade, so the callback holds a Ref and
    // checks it again. Input returns only at full opacity.
    Ref<CanvasGroup> target(group);
    fade_ = tween::fade(*group, 1, kFadeTime).set_ease(Ease::InOutSine).on_complete([target] {
        if (CanvasGroup* g = target.get()) {
            g->set_interactable(true);
            g->set_blocks_raycasts(true);
        }
    });
}

}  // namespace tg
