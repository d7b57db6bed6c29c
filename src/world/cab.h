#pragma once
// The truck's cab in the weather: raindrops that fade in on the driver's view while it rains
// (and the cab's cameras handed to the dashboard camera switcher), and the wiper arms that the
// HUD's wiper button steps off -> on -> fast -> off (they show their state through a hook, so
// the world does not reach into the level's HUD).
#include <array>
#include <functional>
#include <vector>

#include "platform/event.h"
#include "platform/fx.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace tg {

// Sits on the driver's-view camera of the spawned truck.
class RainDropletsHandler : public Component {
  public:
    static constexpr int kRainQuality = 3;
    static constexpr float kRainFade = 1;
    static constexpr float kRainIntensity = 2;
    static constexpr int kDryQuality = 1;
    static constexpr float kDryFade = 0;
    static constexpr float kDryIntensity = 0.2f;

    Ref<ScreenRaindrops> rainDropComponent;
    float EffectEnablingDuration = 1;  // seconds of the fade in and of the fade out
    Ref<Camera> ChildCam;              // dashboard camera 1
    Ref<Camera> LeftBackCam;           // dashboard camera 2
    Ref<Camera> RightBackCam;          // the switcher's right back camera

    // Rain event: true fades the drops in, false fades them out.
    void IsRaining(bool value);
    // Wiper event: the drops do not follow the wipers.
    void WiperMovement(bool value);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void register_cameras();
    // Tweens quality, fade and intensity to the given values; `done` runs when the intensity
    // tween completes. Any fade still running stops first, so only the latest one decides.
    void Fade(int quality, float fade, float intensity, std::function<void()> done);
    void StopFade();

    std::array<Tween, 3> fade_tweens_;
};

// What the wiper button shows: the arms at rest, sweeping, or sweeping fast.
enum class WiperLook { Off, On, Fast };

// Sweeps the wiper arms. Each arm object rests at local rotation (0, 0, 0) and sweeps about
// its own Z axis.
class WiperRotationController : public Component {
  public:
    static constexpr float kNormalSweep = 1;    // seconds of one sweep
    static constexpr float kSweepAngle = 90;    // degrees about local Z
    static constexpr float kFastTimeScale = 2;  // fast mode runs the sweeps twice as fast
    static constexpr float kReturnTime = 0.5f;  // seconds back to rest

    std::vector<Ref<Object>> WiperObjects;
    float duration = kNormalSweep;
    bool isWipersOn = false;
    std::vector<Tween> rotationTween;
    // Shows the wipers' state on the HUD: the scene that builds the cab hands it the HUD's.
    std::function<void(WiperLook)> show_look;

    // Wiper event: false returns the arms to rest; true starts them, or speeds them up when
    // they already run.
    void RotateWipers(bool value);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void switch_off(Transform& arm);
    void switch_on(Transform& arm);
    void speed_up();
    // Returned to rest: everything reads off again.
    void rested();
};

}  // namespace tg
