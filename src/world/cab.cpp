/*
 * Drives the raindrops and the wiper arms from the RainStart and WiperMovement events by starting
 * tweens, whose callbacks finish the change of state. Both components subscribe when enabled and
 * unsubscribe when disabled, so events in between do not reach them. RainDropletsHandler also
 * fills the camera slots of DashCameraController, whose instance must exist by then.
 */
#include "world/cab.h"

#include "core/static_events.h"
#include "platform/log.h"
#include "world/cameras.h"

namespace tg {

// ---- RainDropletsHandler -------------------------------------------------------------------

void RainDropletsHandler::on_enable() {
    register_cameras();
    StaticEventsHolder::RainStart.add(this, &RainDropletsHandler::IsRaining);
    StaticEventsHolder::WiperMovement.add(this, &RainDropletsHandler::WiperMovement);
}

void RainDropletsHandler::on_disable() {
    StaticEventsHolder::RainStart.remove(this, &RainDropletsHandler::IsRaining);
    StaticEventsHolder::WiperMovement.remove(this, &RainDropletsHandler::WiperMovement);
}

void RainDropletsHandler::register_cameras() {
    DashCameraController* cameras = DashCameraController::instance.get();
    if (!cameras) {
        log().error("RainDropletsHandler: no dashboard camera switcher; the cab views stay off");
        return;
    }
    cameras->DashCamera[0] = get_component<Camera>();
    cameras->DashCamera[1] = ChildCam;
    cameras->DashCamera[2] = LeftBackCam;
    cameras->RightBackCamera = RightBackCam;
}

void RainDropletsHandler::IsRaining(bool value) {
    ScreenRaindrops* drops = rainDropComponent.get();
    // The callbacks run after the fade, when this handler or its drops may be gone, so they hold a
    // Ref and test both.
    Ref<RainDropletsHandler> self(this);
    if (value) {
        log().error("Droplets Started");
        if (!drops) return;
        // Enabled before the fade so that the fade can be seen, while blur waits for its end.
        // Drying goes the other way round: blur off first, the component off last.
        drops->set_enabled(true);
        Fade(kRainQuality, kRainFade, kRainIntensity, [self] {
            if (self && self->rainDropComponent) self->rainDropComponent->set_blur(true);
        });
    } else {
        if (!drops) return;
        drops->set_blur(false);
        Fade(kDryQuality, kDryFade, kDryIntensity, [self] {
            if (self && self->rainDropComponent) self->rainDropComponent->set_enabled(false);
        });
    }
}

void RainDropletsHandler::WiperMovement(bool) {}

// Needs rainDropComponent set, as d is dereferenced at once; IsRaining checks it before both
// calls.
void RainDropletsHandler::Fade(int quality, float fade, float intensity,
                               std::function<void()> done) {
    StopFade();
    ScreenRaindrops* d = rainDropComponent.get();
    const float time = EffectEnablingDuration;
    fade_tweens_[0] = tween::to<int>(
        world(), *d, [d] { return d->quality(); }, [d](int v) { d->set_quality(v); }, quality,
        time);
    fade_tweens_[1] = tween::to<float>(
        world(), *d, [d] { return d->fade(); }, [d](float v) { d->set_fade(v); }, fade, time);
    fade_tweens_[2] = tween::to<float>(
        world(), *d, [d] { return d->intensity(); }, [d](float v) { d->set_intensity(v); },
        intensity, time);
    for (Tween& t : fade_tweens_) t.set_ease(Ease::InOutSine);
    // All three tweens share one duration, so the end of this one stands for the whole fade.
    fade_tweens_[2].on_complete(std::move(done));
}

void RainDropletsHandler::StopFade() {
    for (Tween& t : fade_tweens_) t.kill();
}

// ---- WiperRotationController ---------------------------------------------------------------

void WiperRotationController::on_enable() {
    StaticEventsHolder::WiperMovement.add(this, &WiperRotationController::RotateWipers);
}

void WiperRotationController::on_disable() {
    StaticEventsHolder::WiperMovement.remove(this, &WiperRotationController::RotateWipers);
}

void WiperRotationController::RotateWipers(bool value) {
    if (!value) {
        for (const Ref<Object>& arm : WiperObjects) {
            if (arm) switch_off(arm->transform());
        }
        rotationTween.clear();
        return;
    }
    for (const Ref<Object>& arm : WiperObjects) {
        if (!arm) continue;
        // isWipersOn changes only after the loop. Set inside it, the first arm would raise the
        // flag and the second would go to speed_up instead of starting its sweep.
        if (!isWipersOn) {
            switch_on(arm->transform());
        } else {
            speed_up();
        }
    }
    isWipersOn = true;
}

void WiperRotationController::switch_off(Transform& arm) {
    // The sweep loops without end, so it must be killed or it would fight the return to rest.
    tween::kill(arm);
    duration = kNormalSweep;
    isWipersOn = false;
    Ref<WiperRotationController> self(this);
    tween::local_rotate(arm, {0, 0, 0}, kReturnTime, RotateMode::FastBeyond360)
        .set_ease(Ease::Linear)
        .on_complete([self] {
            if (self) self->rested();
        });
}

// Swings 0 -> 90 -> 0 degrees, each way taking duration. The handle is kept so that speed_up can
// reach the running sweep.
void WiperRotationController::switch_on(Transform& arm) {
    Tween sweep = tween::local_rotate(arm, {0, 0, kSweepAngle}, duration, RotateMode::FastBeyond360)
                      .from(Vec3{0, 0, 0})
                      .set_relative()
                      .set_ease(Ease::Linear)
                      .set_loops(-1, LoopType::Yoyo);
    rotationTween.push_back(sweep);
    if (show_look) show_look(WiperLook::On);
}

void WiperRotationController::speed_up() {
    // Sets the sweeps of all arms at once, so the repeated call for each further arm changes
    // nothing. A 1 s sweep then takes 0.5 s.
    for (Tween& sweep : rotationTween) sweep.set_time_scale(kFastTimeScale);
    if (show_look) show_look(WiperLook::Fast);
}

// Runs when an arm arrives, so the HUD shows Off about 0.5 s after the press, not at it.
void WiperRotationController::rested() {
    isWipersOn = false;
    if (show_look) show_look(WiperLook::Off);
}

}  // namespace tg
