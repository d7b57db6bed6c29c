/*
 * Plays the weather cycle of day, rising rain, storm and clearing in a small simulated world, and
 * checks what the player would see and hear. A rig builds the scene and wires it to the
 * controller; the tests start its routine, step the clock to just before and just after each
 * expected change, then read lights, materials, particles, fog, rain events and the audio log.
 * Times are absolute world seconds, so the checks in a test build on each other and must stay in
 * order. Reading the sounds empties the log, so each reading covers only the stretch since the
 * last.
 */
#include "world/weather.h"
#include "engine/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/static_events.h"
#include "level/audio_manager.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/world.h"
#include "world/memory_tiers.h"

namespace tg {
namespace {

// The rain look differs from the day look in red, green and blue, and its exposure differs from
// the day's 0.6, so a fade that never ran cannot pass for one that finished.
constexpr Color32 kRainLight{120, 130, 150, 255};
constexpr Color32 kAsphaltDay{60, 60, 64, 255};
constexpr Color32 kAsphaltWet{30, 32, 36, 255};
constexpr float kRainExposure = 0.2f;

// The name is what the tests see of a clip: the play log is compared with "Day", "Rain" and
// "Thunder".
AudioClipPtr clip(std::string name) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->length = 0.5;
    return c;
}

// Compares in 8-bit channels, so the tiny float error left by a fade does not fail a colour that
// has arrived.
void expect_color(Color actual, Color32 expected) {
    EXPECT_EQ(Color32::from_color(actual), expected);
}

// A gameplay-like sky: a sun and a second light, a lightning light, the rain, one lightning
// effect, the asphalt's material and an audio manager with the weather's sounds.
struct Rig {
    Rig() {
        world.log().set_output_enabled(false);
        install_engine(world);
        // The handler captures this rig, so the destructor has to remove it; otherwise a later
        // RainStart would call into a dead object.
        rain_token = StaticEventsHolder::RainStart.add([this](bool v) {
            rain_events.push_back({world.time().time(), v});
        });
    }
    ~Rig() { StaticEventsHolder::RainStart.remove(rain_token); }

    // Device memory in GB, or 0 for no checker at all (a large device).
    void build(float gb = 0) {
        World::BuildScope scope(world);
        if (gb > 0) {
            world.device().override_system_memory_mb(static_cast<int>(std::lround(gb * 1024)));
            world.create_object("DeviceCapabilityChecker").add_component<DeviceCapabilityChecker>();
        }
        build_audio();
        Object& root = world.create_object("Weather");
        // The root stays inactive until every field below is set, so the controller is first
        // switched on with its lights, materials and particles in place.
        root.set_active(false);
        weather = &root.add_component<WeatherController>();
        weather->play_sound = play_through_audio_manager;
        sun = &world.create_object("Sun", &root).add_component<Light>();
        fill = &world.create_object("Fill", &root).add_component<Light>();
        sun->set_color(Color::rgba8(255, 244, 230));
        flash = &world.create_object("Lightning", &root).add_component<Light>();
        flash->set_intensity(0);
        rain = &world.create_object("Rain", &root).add_component<ParticleSystem>();
        // Without this, activating the root could start the rain by itself, and the checks that
        // nothing falls during the day would mean nothing.
        rain->set_play_on_awake(false);
        bolts = &world.create_object("Bolts", &root).add_component<ParticleSystem>();
        bolts->set_play_on_awake(false);
        asphalt = std::make_shared<Material>("Asphalt");
        asphalt->color = kAsphaltDay.to_color();
        sky = std::make_shared<Material>("Sky");
        // The entry with a null material, like the empty light reference below, is there on
        // purpose: the whole cycle has to run with unfilled slots in its lists.
        weather->environmentMaterials = {{"asphalt", kAsphaltDay, asphalt, kAsphaltWet},
                                         {"unset", {}, nullptr, {}}};
        weather->directionalLights = {sun, fill, Ref<Light>()};
        weather->directionalLightForThunder = flash;
        weather->directionalLightColor = kRainLight;
        weather->RainParticles = rain;
        weather->ThunderParticles = {bolts};
        weather->maxRainParticle = 350;
        weather->skyBox = sky;
        weather->exposureValue = kRainExposure;
        // About 3 frames at 30 frames a second, so a test that samples once a frame can see the
        // light go on and off.
        weather->thunderFlashInBetweenDelay = 0.1f;
        root.set_active(true);
    }

    void build_audio() {
        Object& o = world.create_object("AudioManager");
        auto& audio = o.add_component<AudioManager>();
        audio.RainAndDayAudioSource =
            &world.create_object("RainAndDay", &o).add_component<AudioSource>();
        audio.Thunder = &world.create_object("Thunder", &o).add_component<AudioSource>();
        audio.RainSound = clip("Rain");
        audio.DaySound = clip("Day");
        audio.ThunderSound = clip("Thunder");
    }

    // Stops on the first frame at or past t and does nothing if t has already gone by. The small
    // tolerance counts a clock that rounding left a hair short of t as arrived, instead of taking
    // one frame more.
    void run_until(double t) {
        while (world.time().time() < t - 1e-6) world.step();
    }
    // The clips started since the last call.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const AudioLogEntry& e : AudioSystem::of(world).play_log())
            if (e.event != AudioEvent::Stop) out.push_back(e.clip);
        AudioSystem::of(world).clear_play_log();
        return out;
    }
    float fog() { return RenderSettings::of(world).fog_density; }

    struct RainEvent {
        double at;
        bool value;
    };
    World world;
    EventToken rain_token;
    std::vector<RainEvent> rain_events;
    // Plain pointers to components that live in the world; they are null until build() has run.
    WeatherController* weather = nullptr;
    Light *sun = nullptr, *fill = nullptr, *flash = nullptr;
    ParticleSystem *rain = nullptr, *bolts = nullptr;
    MaterialPtr asphalt, sky;
};

// The rig is a separate struct so that the device test can make a new one for each case, while the
// other tests get one through the fixture.
class Weather : public ::testing::Test, public Rig {};

TEST_F(Weather, ADayTurnsIntoAStormAndBackAndStartsAgain) {
    build();
    // Taken before the routine starts, because the fades later change this very light.
    const Color32 day_light = Color32::from_color(sun->color());
    // The checks that follow come before any step: starting the routine already runs it up to its
    // first wait, which sets the day exposure, stores the light colour and starts the day sound.
    weather->start_routine(weather->StartWeather());
    EXPECT_FLOAT_EQ(sky->get_float("_Exposure"), 0.6f);
    EXPECT_EQ(weather->defaultLightColor, day_light);
    EXPECT_EQ(sounds(), std::vector<std::string>{"Day"});

    run_until(64.9);
    EXPECT_TRUE(rain_events.empty()) << "a minute of day, then 5 s to the first drops";
    EXPECT_FALSE(rain->is_playing());
    run_until(65.1);
    ASSERT_EQ(rain_events.size(), 1u);
    EXPECT_TRUE(rain_events[0].value);
    EXPECT_TRUE(rain->is_playing());
    EXPECT_EQ(rain->max_particles(), 50);
    EXPECT_EQ(rain->emission().rate_over_time, 25);
    EXPECT_EQ(sounds(), std::vector<std::string>{"Rain"});

    // Ramp: 150, 250, 350 every 5 s; the sky has faded after 15 s, lights and ground after 20.
    run_until(75.1);
    EXPECT_EQ(rain->max_particles(), 250);
    EXPECT_NEAR(sky->get_float("_Exposure"), kRainExposure, 1e-4);
    run_until(80.1);
    EXPECT_EQ(rain->max_particles(), 350);
    expect_color(sun->color(), kRainLight);
    expect_color(fill->color(), kRainLight);
    expect_color(asphalt->color, kAsphaltWet);
    EXPECT_EQ(sun->shadows(), LightShadows::None);
    // 350 equals the ceiling but does not exceed it, so the storm is still one step away.
    EXPECT_FALSE(bolts->is_playing());

    // The first count above the ceiling is the storm.
    run_until(85.05);
    EXPECT_EQ(rain->max_particles(), 450);
    EXPECT_TRUE(bolts->is_playing());
    EXPECT_FLOAT_EQ(fog(), WeatherController::kStormFogDensity);
    EXPECT_EQ(sounds(), std::vector<std::string>{"Thunder"});
    EXPECT_EQ(rain_events.size(), 1u) << "true once per spell";

    // Held a minute; the first ramp-down step 5 s after that.
    run_until(149.9);
    EXPECT_EQ(rain_events.size(), 1u);
    run_until(150.1);
    ASSERT_EQ(rain_events.size(), 2u);
    EXPECT_FALSE(rain_events[1].value);
    EXPECT_FALSE(bolts->is_playing());
    EXPECT_FLOAT_EQ(fog(), WeatherController::kAfterStormFogDensity);
    EXPECT_TRUE(weather->stopThunderFlash);
    EXPECT_EQ(rain->max_particles(), 350);

    // 250, 150, 50, 0 every 2 s, each step false again; at 0 the rain stops.
    run_until(157.9);
    EXPECT_EQ(rain->max_particles(), 50);
    EXPECT_TRUE(rain->is_playing());
    sounds();
    run_until(158.1);
    // One true at 65 s, then a false at each of the five ramp-down steps: 150, 152, 154, 156 and
    // 158 s.
    EXPECT_EQ(rain_events.size(), 6u);
    // Comparing addresses picks out the first entry, so it must be true and the rest false.
    for (const RainEvent& e : rain_events) EXPECT_EQ(e.value, &e == &rain_events[0]);
    EXPECT_EQ(rain->max_particles(), 0);
    EXPECT_FALSE(rain->is_playing());
    EXPECT_EQ(sounds(), std::vector<std::string>{"Day"});

    // Faded back 15 s (sky) and 20 s (lights, ground) after the storm ended at 145 s.
    run_until(160.1);
    EXPECT_NEAR(sky->get_float("_Exposure"), 0.6f, 1e-4);
    run_until(165.1);
    expect_color(sun->color(), day_light);
    expect_color(asphalt->color, kAsphaltDay);
    EXPECT_EQ(sun->shadows(), LightShadows::Hard);

    // A minute after the rain stopped the next spell begins.
    run_until(222.9);
    EXPECT_EQ(rain_events.size(), 6u);
    run_until(223.1);
    ASSERT_EQ(rain_events.size(), 7u);
    EXPECT_TRUE(rain_events.back().value);
}

TEST_F(Weather, LightningFlashesThriceThenPausesAndTheRampDownStopsIt) {
    build();
    weather->start_routine(weather->StartWeather());
    run_until(84.9);  // just before the storm peak
    sounds();
    std::vector<float> seen;
    for (int i = 0; i < 30; ++i) {  // 1 s at 30 frames a second
        world.step();
        // Keeps a value only when it differs from the last one, so the list shows the order of the
        // flashes and not how many frames each lasted.
        if (seen.empty() || seen.back() != flash->intensity()) seen.push_back(flash->intensity());
    }
    EXPECT_EQ(seen, (std::vector<float>{0, 2, 0, 2, 0, 2, 0}));
    EXPECT_EQ(sounds(), std::vector<std::string>{"Thunder"})
        << "the first cycle's thunder waits for the peak's to end";
    run_until(115);
    EXPECT_TRUE(sounds().empty()) << "30 s of quiet after the flashes";
    run_until(117);
    EXPECT_EQ(sounds(), std::vector<std::string>{"Thunder"});
    run_until(150.1);  // the first ramp-down step: no cycle after this one
    // Drops what was logged up to the first ramp-down step, including thunder from cycles before
    // it. The run then ends at 215 s, before the next rain at 223 s, so thunder heard in between
    // could only come from a cycle that failed to stop.
    sounds();
    run_until(215);
    EXPECT_EQ(flash->intensity(), 0);
    for (const std::string& s : sounds()) EXPECT_NE(s, "Thunder");
    EXPECT_FALSE(weather->thunderFlash);
}

TEST(WeatherOnSmallerDevices, GetLessRainNoShadowsAndNoFlashes) {
    struct Case {
        float gb;
        int ceiling;
        // The first count in the series 50, 150, 250 and so on that lies above the ceiling: a
        // ceiling of 250 gives 350, one of 100 gives 150.
        int storm_count;
        bool shadows, fill_on, flash_on;
    };
    const Case cases[] = {
        {0, 350, 450, true, true, true},     // no checker: as above 8 GB
        {7.5f, 350, 450, true, true, true},  // up to 8 GB: the scene's values
        {6, 350, 450, true, true, false},    // the lightning light goes
        {4, 250, 350, false, true, false},   // and the shadows
        {2, 100, 150, false, false, false},  // and the second light
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gb);
        Rig r;
        r.build(c.gb);
        r.world.step();  // the checker sorts the device on its first frame
        // The weather was first switched on in build(), before the checker had run. Switching it
        // off and on lets it take up the device's class, and this must come before the routine
        // starts, since switching off ends a running one.
        r.weather->object().set_active(false);
        r.weather->object().set_active(true);
        EXPECT_EQ(r.weather->maxRainParticle, c.ceiling);
        EXPECT_EQ(r.sun->shadows() != LightShadows::None, c.shadows);
        EXPECT_EQ(r.fill->object().active_self(), c.fill_on);
        EXPECT_EQ(r.flash->object().active_self(), c.flash_on);

        r.weather->start_routine(r.weather->StartWeather());
        const double start = r.world.time().time();
        r.sounds();
        // 60 s of day, 5 s to the first 50 drops, then 5 s for each further 100. A count of 450
        // gives 60 + 5 * (1 + 4) = 85 s after the start, and 150 gives 70 s.
        const double peak = start + 60 + 5 * (1 + (c.storm_count - 50) / 100);
        r.run_until(peak + 0.05);
        EXPECT_EQ(r.rain->max_particles(), c.storm_count);
        EXPECT_TRUE(r.bolts->is_playing());
        EXPECT_FLOAT_EQ(r.fog(), WeatherController::kStormFogDensity);
        // The brightest value over 30 frames is enough here, as the flash pattern itself has its
        // own test; a light switched off for the device must stay at 0.
        float brightest = 0;
        for (int i = 0; i < 30; ++i) {
            r.world.step();
            brightest = std::max(brightest, r.flash->intensity());
        }
        EXPECT_EQ(brightest > 0, c.flash_on);
        const auto heard = r.sounds();
        EXPECT_NE(std::find(heard.begin(), heard.end(), "Thunder"), heard.end())
            << "the storm still thunders";
    }
}

TEST_F(Weather, SwitchingTheWeatherOffBringsTheDayBackAtOnceAndForGood) {
    build();
    const Color32 day_light = Color32::from_color(sun->color());
    weather->start_routine(weather->StartWeather());
    run_until(70);  // mid-fade to the rain look
    weather->object().set_active(false);
    const auto day_look = [&] {
        EXPECT_FLOAT_EQ(sky->get_float("_Exposure"), 0.6f);
        expect_color(asphalt->color, kAsphaltDay);
        expect_color(sun->color(), day_light);
        expect_color(fill->color(), day_light);
    };
    // Checked without a step in between, so the day look has to be restored by the switching off
    // itself.
    day_look();
    // Had the routine or a fade survived, the rain look would be complete by 80 s and the storm
    // would have begun at 85 s, so a second look at 100 s would show it.
    run_until(100);
    day_look();
}

TEST(WeatherController1, TintsTheSkyWhenTheSceneStarts) {
    World world;
    install_engine(world);
    world.log().set_output_enabled(false);
    auto sky = std::make_shared<Material>("Sky");
    auto& tint = world.create_object("Weather").add_component<WeatherController1>();
    // Both fields are set after the component is added, so the tint has to be applied during the
    // first step and not at the moment of adding.
    tint.skyMaterial = sky;
    tint.DefaultSkyColor = {0.5f, 0.6f, 0.7f, 1};
    world.step();
    EXPECT_EQ(sky->get_color("_Tint"), (Color{0.5f, 0.6f, 0.7f, 1}));
}

}  // namespace
}  // namespace tg
