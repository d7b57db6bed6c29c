/*
 * Runs a looping fade between day and night as a chain of timed routines, each starting the next.
 * start() enters through ChangeWeatherInstant; ApplyColors launches the fades and
 * NightObjectHandler, which switches the night things on and queues ChangeWeather(false).
 * ResetColors and DisableNightObjects mirror that and queue ChangeWeather(true). Both halves share
 * Duration, IsNight and the Default and Target colours. IsNight decides whether LightsController
 * may light a truck, whoever calls it.
 */
#include "menus/garage_lights.h"

#include <string>

#include "menus/menu_common.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/tween_render.h"
#include "platform/world.h"

namespace tg {

namespace {

const Color kGlow{0.7f, 0.7f, 0.7f, 0.7f};
const Color kNoGlow{0, 0, 0, 1};

// Sets keyword, emission colour and illumination flag together so that the three agree; null
// entries are skipped.
void glow(const std::vector<MaterialPtr>& materials, bool on) {
    for (const MaterialPtr& material : materials) {
        if (!material) continue;
        if (on) {
            material->enable_keyword("_EMISSION");
        } else {
            material->disable_keyword("_EMISSION");
        }
        material->set_color("_EmissionColor", on ? kGlow : kNoGlow);
        material->global_illumination =
            on ? GlobalIllumination::RealtimeEmissive : GlobalIllumination::EmissiveIsBlack;
    }
}

// The colour lists may be shorter than the paint list. Callers pass the paint's current colour as
// the fallback, so a paint without an entry fades to what it already is.
Color entry(const std::vector<Color>& colors, std::size_t i, Color fallback) {
    return i < colors.size() ? colors[i] : fallback;
}

}  // namespace

void GarageLightController::awake() {
    instance = this;
}

void GarageLightController::start() {
    menu::set_active(GarageStuff, true);
    if (skyMaterial) skyMaterial->set_color("_Tint", DefaultSkyColor);
    TruckIndex = prefs().get_int("SelectedTruck");
    // The first fade starts one frame later with Duration still at 6; DurationChange raises it to
    // 30 two seconds after this, for the fades that follow.
    start_routine(ChangeWeatherInstant(true), "ChangeWeatherInstant");
    invoke("DurationChange", kDurationChangeDelay, [this] { DurationChange(); });
}

void GarageLightController::DurationChange() {
    Duration = kCycleDuration;
}

Routine GarageLightController::ChangeWeatherInstant(bool bl) {
    co_await next_frame();
    if (bl) {
        ApplyColors();
    } else {
        ResetColors();
    }
}

Routine GarageLightController::ChangeWeather(bool bl) {
    co_await seconds(kHoldTime);
    if (bl) {
        ApplyColors();
    } else {
        ResetColors();
    }
}

Light* GarageLightController::night_lamp() const {
    if (NightObjects.empty() || !NightObjects[0]) return nullptr;
    return NightObjects[0]->get_component_in_children<Light>(true);
}

void GarageLightController::ApplyColors() {
    World& w = world();
    RenderSettings& render = RenderSettings::of(w);
    render.ambient_intensity = 0;
    // The day colour has to be read before the fade below changes it. On later rounds it is day
    // again: ResetColors' 30 s fade is over when this runs, 1.5 + 1 + 1.25 + 30 = 33.75 s after
    // it.
    DefaultAmbientColor = render.ambient_light;
    tween::ambient_color(w, TargetAmbientColor, Duration);
    if (Light* sun = DirectionalLight.get())
        tween::color(*sun, TargetDirectionalLightColor, Duration);
    if (skyMaterial) {
        MaterialPtr night = skyMaterialNight;
        // The night skybox waits for the tint fade to end. The callback holds its own material
        // pointer but only a reference to the world, which must outlive the fade.
        tween::color(w, skyMaterial, "_Tint", TargetSkyColor, Duration).on_complete([&w, night] {
            RenderSettings::of(w).skybox = night;
        });
    }
    start_routine(NightObjectHandler(), "NightObjectHandler");
    for (std::size_t i = 0; i < ShinyMaterialsOfTrucks.size(); ++i) {
        const MaterialPtr& paint = ShinyMaterialsOfTrucks[i];
        if (!paint) continue;
        tween::color(
            w, paint, "_ReflectColor",
            entry(TargetColorOfShinyMaterialsOfTruck, i, paint->get_color("_ReflectColor")),
            Duration);
    }
}

Routine GarageLightController::NightObjectHandler() {
    // The lamps start to glow 5 s before the colour fades end: after 1 s when Duration is 6, after
    // 25 s when it is 30. A Duration below 5 would make this wait negative.
    co_await seconds(Duration - 5.0);
    glow(EmissionMaterials, true);
    co_await seconds(1);
    IsNight = true;
    for (const Ref<Object>& o : NightObjects) menu::set_active(o, true);
    if (Light* lamp = night_lamp()) tween::intensity(*lamp, kNightLampIntensity, 1);
    co_await seconds(1.5);
    // Needs IsNight set above, or LightsController would return with every headlight off.
    LightsController(TruckIndex);
    start_routine(ChangeWeather(false), "ChangeWeather");
}

void GarageLightController::ResetColors() {
    World& w = world();
    tween::ambient_color(w, DefaultAmbientColor, Duration);
    if (Light* sun = DirectionalLight.get())
        tween::color(*sun, DefaultDirectionalLightColor, Duration);
    // The day skybox comes back while its tint is still TargetSkyColor, where ApplyColors left it,
    // so the fade below starts from the night tint.
    RenderSettings::of(w).skybox = skyMaterial;
    IsNight = false;
    if (skyMaterial) tween::color(w, skyMaterial, "_Tint", DefaultSkyColor, Duration);
    for (std::size_t i = 0; i < ShinyMaterialsOfTrucks.size(); ++i) {
        const MaterialPtr& paint = ShinyMaterialsOfTrucks[i];
        if (!paint) continue;
        tween::color(
            w, paint, "_ReflectColor",
            entry(DefaultColorOfShinyMaterialsOfTruck, i, paint->get_color("_ReflectColor")),
            Duration);
    }
    start_routine(DisableNightObjects(), "DisableNightObjects");
}

Routine GarageLightController::DisableNightObjects() {
    co_await seconds(1.5);
    glow(EmissionMaterials, false);
    co_await seconds(1);
    for (const Ref<Object>& o : LightsInTrucks) menu::set_active(o, false);
    if (Light* lamp = night_lamp()) tween::intensity(*lamp, 0, 1);
    // The lamp's fade takes 1 s, so the objects go off 0.25 s after it ends and do not cut it
    // short.
    co_await seconds(1.25);
    for (const Ref<Object>& o : NightObjects) menu::set_active(o, false);
    start_routine(ChangeWeather(true), "ChangeWeather");
}

void light_garage_truck(int index) {
    if (GarageLightController* lights = GarageLightController::instance.get())
        lights->LightsController(index);
}

void GarageLightController::LightsController(int index) {
    // Everything goes off first, so at most one truck is lit. By day it ends there, before the
    // index is checked.
    for (const Ref<Object>& o : LightsInTrucks) menu::set_active(o, false);
    log().debug("light index" + std::to_string(index));
    if (!IsNight) return;
    if (index < 0 || static_cast<std::size_t>(index) >= LightsInTrucks.size()) {
        log().error("GarageLightController: no headlights for truck " + std::to_string(index));
        return;
    }
    menu::set_active(LightsInTrucks[static_cast<std::size_t>(index)], true);
}

void GarageLightController::Revert() {
    glow(EmissionMaterials, false);
}

// Glow and tint are written into the materials themselves, which would otherwise keep their night
// values once the show is disabled.
void GarageLightController::on_disable() {
    Revert();
    if (skyMaterial) skyMaterial->set_color("_Tint", DefaultSkyColor);
}

}  // namespace tg
