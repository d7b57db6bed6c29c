/*
 * Runs the weather as routines that hand over to one another. StartWeather records the day look,
 * waits and calls StartTransition; RainStart then relaunches itself with a higher count until it
 * passes maxRainParticle, holds the storm and calls RevertTransition; StopRain steps down to zero,
 * waits out a day and calls StartTransition again. Both transitions also start light, sky and
 * material fades, which Track keeps so that RevertWeather can end them on disable. The fades
 * return to stored day values, so those have to be captured before the first transition.
 */
#include "world/weather.h"

#include <algorithm>
#include <cmath>

#include "core/static_events.h"
#include "platform/tween.h"
#include "platform/tween_render.h"
#include "world/memory_tiers.h"

namespace tg {

namespace {

// Clamping comes before the cast so that a channel outside 0 to 1 cannot wrap round; 0.5 becomes
// 127.5 and rounds to 128, and 1.7 becomes 255.
std::uint8_t channel8(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

Color32 Color32::from_color(Color c) {
    return {channel8(c.r), channel8(c.g), channel8(c.b), channel8(c.a)};
}

void WeatherController::awake() {
    instance = this;
}

// On smaller devices: fewer drops, no shadows from the sun, no lightning flashes.
void WeatherController::on_enable() {
    trim_to_memory_tier();
}

void WeatherController::on_disable() {
    RevertWeather();
}

// The tiers are tested in this order and the first match decides. The ceiling also sets how long
// the ramp lasts: RainStart passes 100 on its second step (150), but 350 only on its fifth (450).
// A device in none of the tiers keeps the scene's own values.
void WeatherController::trim_to_memory_tier() {
    const MemoryTier tier = MemoryTier::current();
    int ceiling = 0;
    if (tier.under6) {
        ceiling = 350;
    } else if (tier.under4 || tier.under2) {
        for (const Ref<Light>& light : directionalLights)
            if (Light* l = light.get()) l->set_shadows(LightShadows::None);
        if (tier.under2 && directionalLights.size() >= 2)
            if (Light* second = directionalLights[1].get()) second->object().set_active(false);
        ceiling = tier.under4 ? 250 : 100;
    } else {
        return;
    }
    // ThunderFlash returns at once when this light is inactive, so switching the object off also
    // silences the thunder of the flashes.
    if (Light* thunder = directionalLightForThunder.get()) thunder->object().set_active(false);
    maxRainParticle = ceiling;
}

Routine WeatherController::StartWeather() {
    capture_day_look();
    PlaySound("Day");
    co_await seconds(kDaySeconds);
    StartTransition();
}

void WeatherController::capture_day_look() {
    defaultExposureValue = kDayExposure;
    if (skyBox) skyBox->set_float("_Exposure", kDayExposure);
    // Without this reset a second StartWeather would keep the sun colour taken by the first.
    day_light_captured_ = false;
    capture_day_light_color();
}

void WeatherController::StartTransition() {
    start_routine(RainStart(kRampUpDelay, kFirstRainCount), "RainStart");
    DirectionalLightsController(true);
    AdjustSkybox(true);
    fade_materials(true);
}

// The ramp down begins at maxRainParticle, not at the count the storm ran with: with a ceiling of
// 500 the storm has 550, and the first step sets 500.
void WeatherController::RevertTransition() {
    start_routine(StopRain(kRampUpDelay, maxRainParticle), "StopRain");
    DirectionalLightsController(false);
    AdjustSkybox(false);
    fade_materials(false);
}

// One step of the ramp: wait, apply the count, then start the next step or the storm. With no rain
// system the counts still advance, so the cycle keeps its timing.
Routine WeatherController::RainStart(int delay, int numbOfParticles) {
    co_await seconds(delay);
    if (ParticleSystem* rain = RainParticles.get()) {
        set_rain_count(numbOfParticles);
        // Later steps find the rain already playing, so the sound and the event come once per
        // rain, not once per step.
        if (!rain->is_playing()) {
            rain->play();
            PlaySound("Rain");
            StaticEventsHolder::RainStart.raise(true);
        }
    }
    // The count is already applied here, so the storm runs on the first count above the ceiling:
    // with 500 the steps are 50, 150, 250, 350, 450 and 550, and 550 starts it.
    if (numbOfParticles > maxRainParticle) {
        for (const Ref<ParticleSystem>& effect : ThunderParticles) {
            if (ParticleSystem* p = effect.get()) p->play();
            PlaySound("Thunder");
            RenderSettings::of(world()).fog_density = kStormFogDensity;
        }
        // The last StopRain left this true. ThunderFlash reads it after a burst, so it has to be
        // cleared or the lightning would stop after one.
        stopThunderFlash = false;
        restart_thunder_flash();
        co_await seconds(kStormSeconds);
        RevertTransition();
    } else {
        start_routine(RainStart(kRampUpDelay, numbOfParticles + kRainStep), "RainStart");
    }
}

// One step of the ramp down. The event, the effects and the fog are set again on each step, so
// listeners may hear false several times: six times from 500.
Routine WeatherController::StopRain(int delay, int numbOfParticles) {
    co_await seconds(delay);
    StaticEventsHolder::RainStart.raise(false);
    if (thunderFlash) stop_routine(thunderFlash);
    thunderFlash = {};
    for (const Ref<ParticleSystem>& effect : ThunderParticles) {
        if (ParticleSystem* p = effect.get()) p->stop();
        RenderSettings::of(world()).fog_density = kAfterStormFogDensity;
    }
    stopThunderFlash = true;
    set_rain_count(numbOfParticles);
    if (numbOfParticles > 0) {
        // The clamp matters when the ceiling is no multiple of the step: 350 goes to 250, 150, 50
        // and then 0 instead of -50. The zero step still runs, as it is the one that stops the
        // rain and begins the day.
        const int next = std::max(0, numbOfParticles - kRainStep);
        start_routine(StopRain(kRampDownDelay, next), "StopRain");
        co_return;
    }
    if (ParticleSystem* rain = RainParticles.get()) rain->stop();
    PlaySound("Day");
    co_await seconds(kDaySeconds);
    StartTransition();
}

// One burst of three flashes, then a pause, then a relaunch unless the storm is over. At a delay
// of 0.1 a burst takes about 0.6 seconds, so thunder comes roughly every 30.6 seconds. The light
// is fetched again after each wait because it may be gone by then.
Routine WeatherController::ThunderFlash() {
    Light* flash = directionalLightForThunder.get();
    if (!flash || !flash->object().active_in_hierarchy()) co_return;
    const double d = thunderFlashInBetweenDelay;
    PlaySound("Thunder");
    co_await seconds(d);
    for (float intensity : {kFlashIntensity, 0.0f, kFlashIntensity, 0.0f, kFlashIntensity}) {
        if (Light* l = directionalLightForThunder.get()) l->set_intensity(intensity);
        co_await seconds(d);
    }
    if (Light* l = directionalLightForThunder.get()) l->set_intensity(0);
    co_await seconds(kFlashPauseSeconds);
    if (!stopThunderFlash) restart_thunder_flash();
}

// The old routine is stopped before its handle is overwritten; otherwise a running burst would be
// left that StopRain has no handle to stop.
void WeatherController::restart_thunder_flash() {
    if (thunderFlash) stop_routine(thunderFlash);
    thunderFlash = start_routine(ThunderFlash(), "ThunderFlash");
}

void WeatherController::AdjustSkybox(bool State) {
    if (!skyBox) return;
    const float to = State ? exposureValue : defaultExposureValue;
    Track(tween::float_property(world(), skyBox, "_Exposure", to, kSkyFadeSeconds)
              .set_ease(Ease::Linear));
}

// Shadows change when the fade completes, not when it starts. The callback holds a Ref rather than
// the raw pointer because the light may be destroyed during those 20 seconds.
void WeatherController::DirectionalLightsController(bool start) {
    const Color to = (start ? directionalLightColor : defaultLightColor).to_color();
    const LightShadows after = start ? LightShadows::None : LightShadows::Hard;
    for (const Ref<Light>& light : directionalLights) {
        Light* l = light.get();
        if (!l) continue;
        Ref<Light> kept = l;
        Track(tween::color(*l, to, kLightFadeSeconds)
                  .set_ease(Ease::Linear)
                  .on_complete([kept, after] {
                      if (Light* done = kept.get()) done->set_shadows(after);
                  }));
    }
}

void WeatherController::fade_materials(bool toRain) {
    for (const EnvironmentMaterials& entry : environmentMaterials) {
        if (!entry.material) continue;
        const Color to = (toRain ? entry.targetColor : entry.defaultMatColor).to_color();
        Track(
            tween::color(world(), entry.material, to, kMaterialFadeSeconds).set_ease(Ease::Linear));
    }
}

// The day look at once. Fades still on their way to the rain look would undo it, so they end
// here; and the sun's day colour is the one taken when the day began, not whatever the storm
// has made of it by now.
void WeatherController::RevertWeather() {
    for (Tween& fade : fades_) fade.kill();
    fades_.clear();
    defaultExposureValue = kDayExposure;
    if (skyBox) skyBox->set_float("_Exposure", kDayExposure);
    // Does nothing once the day colour is held. If the weather is switched off before a cycle
    // began, it takes the sun's present colour, so the loop below does not paint the lights with
    // the unset default.
    capture_day_light_color();
    for (const EnvironmentMaterials& entry : environmentMaterials)
        if (entry.material) entry.material->color = entry.defaultMatColor.to_color();
    for (const Ref<Light>& light : directionalLights)
        if (Light* l = light.get()) l->set_color(defaultLightColor.to_color());
}

// Call this while the materials show their day colours: what it stores is what later fades and
// RevertWeather return to.
void WeatherController::AssignColorsToDefault() {
    for (EnvironmentMaterials& entry : environmentMaterials)
        if (entry.material)
            entry.defaultMatColor = Color32::from_color(entry.material->get_color("_Color"));
}

// Only the first light is sampled, and its colour stands for all of them. If that reference is
// empty the flag stays false, so a later call tries again.
void WeatherController::capture_day_light_color() {
    if (day_light_captured_ || directionalLights.empty()) return;
    if (Light* sun = directionalLights[0].get()) {
        defaultLightColor = Color32::from_color(sun->color());
        day_light_captured_ = true;
    }
}

// Dropping finished fades first keeps the list from growing with each cycle.
void WeatherController::Track(Tween fade) {
    std::erase_if(fades_, [](const Tween& t) { return !t.active(); });
    fades_.push_back(std::move(fade));
}

// The emission rate is half the particle cap, in whole numbers: 50 gives 25 a second and 550 gives
// 275.
void WeatherController::set_rain_count(int count) {
    ParticleSystem* rain = RainParticles.get();
    if (!rain) return;
    rain->set_max_particles(count);
    rain->emission().rate_over_time = static_cast<float>(count / 2);
}

void WeatherController::PlaySound(const char* name) {
    if (play_sound) play_sound(name);
}

void WeatherController1::start() {
    if (skyMaterial) skyMaterial->set_color("_Tint", DefaultSkyColor);
}

}  // namespace tg
