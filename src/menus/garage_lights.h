#pragma once
// The garage's endless day-night show behind truck selection: ambient light, the sun-like
// light, the sky tint and the trucks' paint reflections fade to night; the hall's lamps glow,
// the night-only objects fade in and the shown truck's headlights come on; then all fades
// back to day and the cycle repeats (91.25 s once the fades take 30 s).
#include <cstdint>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace tg {

class Light;

// Lights the truck the garage now shows, when the garage has its light show (what the
// garage camera is told on each glide).
void light_garage_truck(int index);

class GarageLightController : public Component {
  public:
    static inline Ref<GarageLightController> instance;

    static constexpr float kCycleDuration = 30;  // every fade after the first night
    static constexpr double kDurationChangeDelay = 2;
    static constexpr double kHoldTime = 30;  // night held, and day held, before the next fade
    static constexpr float kNightLampIntensity = 2;

    Ref<Object> GarageStuff;
    Color TargetAmbientColor{0.08f, 0.09f, 0.16f, 1};
    Color TargetDirectionalLightColor{0.2f, 0.24f, 0.45f, 1};
    Color TargetSkyColor{0.25f, 0.28f, 0.45f, 1};
    Color DefaultSkyColor = Color::white();
    Color DefaultAmbientColor = Color::white();
    Color DefaultDirectionalLightColor = Color::white();
    float Duration = 6;
    Ref<Light> DirectionalLight;
    std::vector<MaterialPtr> ShinyMaterialsOfTrucks;
    std::vector<Color> DefaultColorOfShinyMaterialsOfTruck;
    std::vector<Color> TargetColorOfShinyMaterialsOfTruck;
    MaterialPtr skyMaterial;
    MaterialPtr skyMaterialNight;
    std::vector<MaterialPtr> EmissionMaterials;
    std::vector<Ref<Object>> NightObjects;  // element 0 carries the lamp that fades
    std::vector<Ref<Object>> LightsInTrucks;
    bool IsNight = false;
    std::int32_t TruckIndex = 0;

    void LightsController(int index);
    void DurationChange();

  protected:
    void awake() override;
    void start() override;
    void on_disable() override;

  private:
    Routine ChangeWeatherInstant(bool bl);
    Routine ChangeWeather(bool bl);
    void ApplyColors();
    void ResetColors();
    Routine NightObjectHandler();
    Routine DisableNightObjects();
    void Revert();
    Light* night_lamp() const;
};

}  // namespace tg
