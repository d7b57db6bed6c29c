// The weather cycle in the gameplay scene: the controller with the city's sun, the rain sky,
// the rain around the driving camera, lightning over the city and the ground that darkens as it
// gets wet; the turning skies; and the start of the cycle in the rain weather.
#include "content/gameplay/weather_cycle.h"

#include "content/gameplay/scene_parts.h"
#include "level/audio_manager.h"
#include "level/game_manager.h"
#include "platform/render.h"
#include "world/animators.h"

namespace tg::content {

namespace {

constexpr Color32 kStormLight{150, 158, 176, 255};
constexpr float kStormSkyExposure = 0.32f;
constexpr int kHighEndRainCeiling = 350;

// Sheet lightning: a few big, brief glows low over the skyline ahead of the driver.
ParticleSystem& build_lightning_glow(World& world, Object& camera) {
    Object& o = world.create_object("ThunderParticles[0]", &camera);
    o.transform().set_local_position({0, 45, 170});
    auto& p = o.add_component<ParticleSystem>();
    p.set_play_on_awake(false);
    p.set_shape(ParticleShape::SoftDot);
    p.set_additive(true);
    p.set_max_particles(3);
    p.emission().rate_over_time = 1.2f;
    p.set_start_lifetime(0.35f);
    p.set_start_size(70);
    p.set_start_velocity({0, 0, 0});
    p.set_emitter_size({260, 30, 20});
    p.set_start_color({0.8f, 0.86f, 1.0f, 0.55f});
    return p;
}

// The flash itself: a cold light brighter than the overcast sun for a moment.
Light& build_lightning_light(World& world, Object& parent) {
    Object& o = world.create_object("directionalLightForThunder", &parent);
    o.transform().set_euler_angles({65, -20, 0});
    auto& light = o.add_component<Light>();
    light.set_color({0.82f, 0.88f, 1.0f, 1});
    light.set_intensity(0);
    light.set_shadows(LightShadows::None);
    return light;
}

void build_sky_rotators(World& world, const GameManager& manager) {
    Object& skies = world.create_object("SkyRotators");
    for (const MaterialPtr& sky :
         {manager.daysky, manager.nightsky, manager.rainsky, manager.snowsky}) {
        if (!sky) continue;
        world.create_object(sky->name, &skies).add_component<MaterialRotator>().targetMaterial =
            sky;
    }
}

}  // namespace

void RainWeatherCycle::update() {
    if (started_) return;
    Object* rain = rainWeather.get();
    if (!rain || !rain->active_self()) return;
    if (++frames_since_rain_ <= kFramesForTheLook) return;
    WeatherController* controller = weather.get();
    if (!controller) return;
    started_ = true;
    controller->capture_day_look();
    controller->StartTransition();
}

void build_weather_cycle(World& world, GameManager& manager, const CityLooks& looks) {
    Object& root = world.create_object("WeatherController");
    root.set_active(false);
    auto& weather = root.add_component<WeatherController>();
    weather.play_sound = play_through_audio_manager;
    if (Object* sun =
            manager.EnvironmentObject ? manager.EnvironmentObject->find_descendant("Sun") : nullptr)
        weather.directionalLights.emplace_back(sun->get_component<Light>());
    weather.directionalLightForThunder = &build_lightning_light(world, root);
    weather.directionalLightColor = kStormLight;
    weather.maxRainParticle = kHighEndRainCeiling;
    weather.skyBox = manager.rainsky;
    weather.exposureValue = kStormSkyExposure;
    weather.thunderFlashInBetweenDelay = 0.08f;
    // Tints of the ground's textures: the storm darkens the road most.
    const Color32 drenched_road{120, 124, 132, 255};
    weather.environmentMaterials = {
        {"Asphalt", Color32::from_color(looks.asphalt->color), looks.asphalt, drenched_road},
        {"Crossing", Color32::from_color(looks.crossing->color), looks.crossing, drenched_road},
        {"Sidewalk",
         Color32::from_color(looks.sidewalk->color),
         looks.sidewalk,
         {184, 186, 190, 255}},
    };
    // The country round the city soaks too: the ring road as the streets, the fields less.
    for (const MaterialPtr& road : looks.ring_roads)
        weather.environmentMaterials.push_back(
            {"RingRoad", Color32::from_color(road->color), road, drenched_road});
    for (const MaterialPtr& field : looks.fields)
        weather.environmentMaterials.push_back(
            {"Fields", Color32::from_color(field->color), field, {158, 162, 158, 255}});
    if (looks.woods)
        weather.environmentMaterials.push_back(
            {"Woods", Color32::from_color(looks.woods->color), looks.woods, {30, 56, 30, 255}});
    if (Object* rain = manager.rainy.get()) {
        if (auto* drops = rain->get_component<ParticleSystem>()) {
            drops->set_play_on_awake(false);
            drops->set_max_particles(0);
            weather.RainParticles = drops;
        }
    }
    if (Object* camera = manager.driving_camera_object())
        weather.ThunderParticles.emplace_back(&build_lightning_glow(world, *camera));

    auto& cycle = root.add_component<RainWeatherCycle>();
    cycle.rainWeather = manager.rainy;
    cycle.weather = &weather;
    root.set_active(true);
    build_sky_rotators(world, manager);
}

}  // namespace tg::content
