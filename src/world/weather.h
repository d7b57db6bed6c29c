#pragma once
// The sky over the city: the day-to-storm cycle (a minute of day, the rain ramping up while the
// sky, the sun and the ground darken, a storm with lightning and thicker fog held for a minute,
// the rain ramping down and the day coming back), trimmed to the device's memory, and a sky
// tint set when the scene starts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/tween.h"

namespace tg {

// A colour kept as 8-bit channels, as the weather's authored colours are.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
    Color to_color() const { return Color::rgba8(r, g, b, a); }
    static Color32 from_color(Color c);
};

enum class SkyState : std::int32_t { Day = 0, Night = 1 };

// A scene material whose colour goes from its day colour to its rain colour and back.
struct EnvironmentMaterials {
    std::string name;  // a label for whoever sets up the scene
    Color32 defaultMatColor;
    MaterialPtr material;  // may be empty
    Color32 targetColor;
};

class WeatherController : public Component {
  public:
    static inline Ref<WeatherController> instance;

    static constexpr float kDayExposure = 0.6f;
    static constexpr double kDaySeconds = 60;
    static constexpr double kStormSeconds = 60;
    static constexpr int kRampUpDelay = 5;
    static constexpr int kRampDownDelay = 2;
    static constexpr int kFirstRainCount = 50;
    static constexpr int kRainStep = 100;
    static constexpr float kLightFadeSeconds = 20;
    static constexpr float kSkyFadeSeconds = 15;
    static constexpr float kMaterialFadeSeconds = 20;
    static constexpr float kStormFogDensity = 0.0004f;
    static constexpr float kAfterStormFogDensity = 0.0003f;
    static constexpr float kFlashIntensity = 2;
    static constexpr double kFlashPauseSeconds = 30;

    std::vector<EnvironmentMaterials> environmentMaterials;
    std::vector<Ref<Light>> directionalLights;
    Ref<Light> directionalLightForThunder;
    Color32 directionalLightColor;
    Color32 defaultLightColor;
    Ref<ParticleSystem> RainParticles;
    RoutineHandle thunderFlash;
    std::vector<Ref<ParticleSystem>> ThunderParticles;
    std::int32_t maxRainParticle = 500;
    MaterialPtr skyBox;
    float exposureValue = 0.25f;
    float defaultExposureValue = kDayExposure;
    float thunderFlashInBetweenDelay = 0.1f;
    bool stopThunderFlash = false;
    // Plays the weather's named sounds ("Day", "Rain", "Thunder"): the scene that builds the
    // weather hands it the game's audio. Nothing sounds while it is empty.
    std::function<void(std::string_view name)> play_sound;

    Routine StartWeather();
    void StartTransition();
    void RevertTransition();
    Routine RainStart(int delay, int numbOfParticles);
    Routine StopRain(int delay, int numbOfParticles);
    Routine ThunderFlash();
    void AdjustSkybox(bool State);
    void DirectionalLightsController(bool start);
    void RevertWeather();
    void AssignColorsToDefault();
    // Takes the day's look from the scene as it is now (the sun's colour, the sky's exposure);
    // the cycle's day phase does this, and so does a scene that starts the cycle at its rain.
    void capture_day_look();

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    void trim_to_memory_tier();
    void set_rain_count(int count);
    void restart_thunder_flash();
    void fade_materials(bool toRain);
    void PlaySound(const char* name);
    void capture_day_light_color();  // once per cycle: the storm must not become the day
    void Track(Tween fade);

    std::vector<Tween> fades_;  // running fades, ended when the weather is switched off
    bool day_light_captured_ = false;
};

// Tints the sky material once, when the scene starts.
class WeatherController1 : public Component {
  public:
    MaterialPtr skyMaterial;
    Color DefaultSkyColor = Color::white();
    // Scene references that only the scene's author uses.
    MaterialPtr nightSkyMaterial;

  protected:
    void start() override;
};

}  // namespace tg
