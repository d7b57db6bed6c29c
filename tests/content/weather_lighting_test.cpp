// The city's lighting on the real gameplay scene: each weather's sky brings its sun, fog,
// street lamps and ground colours, night cutscenes light the city while they last, and a
// scene built after another starts from the day's render settings.
#include "content/gameplay/weather_lighting.h"

#include "level/level_fixture.h"
#include "platform/render.h"

namespace tg::test {
namespace {

class WeatherLightingTest : public LevelFixture {
  protected:
    content::WeatherLighting& lighting() {
        return *manager().EnvironmentObject->get_component<content::WeatherLighting>();
    }
    Light& sun() { return *lighting().sun; }
    int lit_lamps() {
        int lit = 0;
        for (const Ref<Light>& lamp : lighting().lamps) lit += lamp && lamp->intensity() > 0;
        return lit;
    }
    const Material& ground(const char* name) {
        for (Renderer* r : RenderSystem::of(world).renderers())
            if (r->material() && r->material()->name == name) return *r->material();
        throw std::runtime_error(std::string("no material ") + name);
    }
    // Plays the level until its chosen weather has been applied and shown for a frame.
    void play_weather(int weather, int level = 0) {
        world.prefs().set_int("SelectedWeather", weather);
        start_level(level);
        ASSERT_TRUE(run_until([&] { return lines("weather" + std::to_string(weather)) > 0; }, 30));
        world.step();
        world.log().clear_history();
    }
};

TEST_F(WeatherLightingTest, EachWeatherLightsTheCityAsItsSky) {
    struct Case {
        int weather;
        float sun_below;  // the sun's intensity is under this
        bool fog;
        bool lamps;
        bool wet_road;
        bool lit_windows;
    };
    const Case cases[] = {{0, 1.2f, false, false, false, false},
                          {1, 0.3f, true, true, false, true},
                          {2, 0.6f, true, false, true, false},
                          {3, 0.9f, true, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weather);
        play_weather(c.weather);
        const RenderSettings& render = RenderSettings::of(world);
        EXPECT_LT(sun().intensity(), c.sun_below);
        EXPECT_GT(sun().intensity(), 0.1f);
        EXPECT_EQ(render.fog, c.fog);
        EXPECT_EQ(sun().shadows() != LightShadows::None, c.weather == 0) << "only the day casts";
        ASSERT_FALSE(lighting().lamps.empty());
        EXPECT_EQ(lit_lamps(), c.lamps ? static_cast<int>(lighting().lamps.size()) : 0);
        EXPECT_EQ(ground("Asphalt").get_color("_ReflectColor").r > 0.2f, c.wet_road);
        // Snow whitens the pavements beyond the paving's own grey.
        EXPECT_EQ(ground("Sidewalk").color.r > 1.2f, c.weather == 3);
        // The country round the city follows: the ring road as the streets, the fields
        // darker in the rain and white under snow.
        EXPECT_EQ(ground("RingRoad").get_color("_ReflectColor").r > 0.2f, c.wet_road);
        EXPECT_EQ(ground("RingRoad").color.r, ground("Asphalt").color.r);
        const Material& fields = ground("Fields");
        ASSERT_TRUE(fields.main_texture);
        EXPECT_EQ(fields.main_texture->name, c.weather == 3 ? "fields_snow" : "fields");
        EXPECT_EQ(fields.color.r < 0.9f, c.wet_road);
        ASSERT_FALSE(lighting().windows.empty());
        for (const MaterialPtr& building : lighting().windows) {
            EXPECT_EQ(building->emission_enabled, c.lit_windows);
            EXPECT_EQ(building->get_color("_EmissionColor").r > 0.5f, c.lit_windows);
        }
    }
}

TEST_F(WeatherLightingTest, ANightCutsceneLightsTheCityUntilItHandsOverToTheDay) {
    world.prefs().set_int("SelectedWeather", 0);
    start_level(3);  // its start cutscene is at night
    world.step();
    world.step();
    EXPECT_EQ(lit_lamps(), static_cast<int>(lighting().lamps.size()));
    EXPECT_TRUE(RenderSettings::of(world).fog);
    ASSERT_TRUE(run_until([&] { return lines("weather0") > 0; }, 30));
    world.step();
    EXPECT_EQ(lit_lamps(), 0);
    EXPECT_FALSE(RenderSettings::of(world).fog);
    EXPECT_FLOAT_EQ(sun().intensity(), 1.1f);
}

TEST_F(WeatherLightingTest, ASceneBuiltAfterANightOneStartsFromTheDay) {
    play_weather(1);
    ASSERT_TRUE(RenderSettings::of(world).fog);
    const RenderSettings day;
    play_weather(0);
    const RenderSettings& render = RenderSettings::of(world);
    EXPECT_FALSE(render.fog);
    EXPECT_NEAR(render.ambient_light.r, day.ambient_light.r, 1e-4f);
    EXPECT_NEAR(render.ambient_light.b, day.ambient_light.b, 1e-4f);
}

}  // namespace
}  // namespace tg::test
