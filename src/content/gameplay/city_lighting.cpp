// How the city is lit and what falls on it under each sky: sun, street lamps, the night, rain and
// snow looks, and the rain and snow around the driving camera.
#include "content/gameplay/scene_parts.h"

#include "content/gameplay/level_props.h"
#include "content/gameplay/weather_lighting.h"
#include "platform/fx.h"
#include "platform/nav.h"

namespace tg::content {

namespace {

// Street lamps on both kerbs of every street, staggered: one a quarter of the way along each
// block on one side, one three quarters along on the other, each facing the road.
std::vector<Ref<Light>> build_street_lamps(World& world, Object& env, const CityLayout& city,
                                           const TemplatePtr& lamp) {
    Object& lamps = world.create_object("StreetLamps", &env);
    std::vector<Ref<Light>> lights;
    const CitySettings& s = city.settings();
    const float kerb = s.road / 2 + 0.5f;
    // The strollers' walkways go round each post.
    Object* walkways_object = env.find_descendant("NavMeshSurface");
    NavMeshSurface* walkways =
        walkways_object ? walkways_object->get_component<NavMeshSurface>() : nullptr;
    constexpr float kPost = 0.15f;
    auto put = [&](Vec3 at, Vec3 facing) {
        if (walkways)
            walkways->add_obstacle(at - Vec3{kPost, 0, kPost}, at + Vec3{kPost, 2.5f, kPost});
        Object& o = world.instantiate(*lamp, at, Quat::look_rotation(facing), &lamps);
        if (auto* light = o.find_descendant("Lamp"))
            lights.emplace_back(light->get_component<Light>());
    };
    auto along_block = [&](Crossing from, Crossing to) {
        const Vec3 a = city.crossing(from), b = city.crossing(to);
        const Vec3 along = (b - a).normalized(), side{along.z, 0, -along.x};
        put(lerp(a, b, 0.25f) - side * kerb, side);
        put(lerp(a, b, 0.75f) + side * kerb, side * -1.0f);
    };
    for (int col = 0; col <= s.cols; ++col)
        for (int row = 0; row < s.rows; ++row) along_block({col, row}, {col, row + 1});
    for (int row = 0; row <= s.rows; ++row)
        for (int col = 0; col < s.cols; ++col) along_block({col, row}, {col + 1, row});
    return lights;
}

}  // namespace

// Rain and snow fall in a box that rides with the driving camera, from the road to well above
// the view and mostly ahead of it, where the player looks. Drops start all through the box, so
// the air around the camera is full soon after the weather sets in.
Object& build_precipitation(World& world, const char* name, Object& parent, bool snow) {
    Object& o = world.create_object(name, &parent);
    auto& p = o.add_component<ParticleSystem>();
    if (snow) {
        o.transform().set_local_position({0, 5, 12});
        p.set_shape(ParticleShape::SoftDot);
        p.set_max_particles(4000);
        p.emission().rate_over_time = 800;
        p.set_start_velocity({0.5f, -2.0f, 0.2f});
        p.set_start_lifetime(5);
        p.set_start_size(0.16f);
        p.set_emitter_size({36, 16, 36});
        p.set_start_color({1, 1, 1, 0.95f});
    } else {
        o.transform().set_local_position({0, 4, 14});
        p.set_shape(ParticleShape::Streak);
        p.set_max_particles(3000);
        p.emission().rate_over_time = 2500;
        p.set_start_velocity({0.8f, -18, 0});
        p.set_start_lifetime(1.2f);
        p.set_start_size(0.16f);
        p.set_emitter_size({32, 20, 32});
        p.set_start_color({0.78f, 0.82f, 0.9f, 0.55f});
    }
    o.set_active(false);
    return o;
}

// The country around the city under a weather: the ring road as the streets, the fields and
// the copses each in their own colour.
struct CountryLook {
    Color road, road_shine, fields, woods;
    TexturePtr fields_texture;  // none: the green fields
};

void add_country(SkyLook& sky, const CityLooks& looks, const CountryLook& country) {
    for (const MaterialPtr& road : looks.ring_roads)
        sky.surfaces.push_back({road, country.road, country.road_shine});
    for (const MaterialPtr& field : looks.fields) {
        sky.surfaces.push_back({field, country.fields, Color::black()});
        if (country.fields_texture) sky.textures.push_back({field, country.fields_texture});
    }
    if (looks.woods) sky.surfaces.push_back({looks.woods, country.woods, Color::black()});
}

// How the city is lit under each sky the game shows: a dim blue moon, lit lamps and dark fog
// at night; an overcast light, grey fog and a wet road in the rain; a white haze and white
// pavements under snow. The fog takes the colour of each sky's horizon.
void build_city_lighting(World& world, Object& env, const CityLooks& city_looks,
                         const GameManager& manager, const GameplayContent& c) {
    Object& sun_object = world.create_object("Sun", &env);
    sun_object.transform().set_euler_angles({50, 30, 0});
    Light& sun = sun_object.add_component<Light>();
    sun.set_intensity(1.1f);
    auto& lighting = env.add_component<WeatherLighting>();
    lighting.sun = &sun;
    lighting.lamps = build_street_lamps(world, env, c.city(), street_lamp_template());
    lighting.windows = city_looks.buildings;

    SkyLook night;
    night.sun_intensity = 0.22f;
    night.sun_color = {0.55f, 0.65f, 1.0f, 1};
    night.sun_shadows = LightShadows::None;
    night.fog = true;
    night.fog_color = {0.05f, 0.07f, 0.14f, 1};
    night.fog_density = 0.006f;
    night.street_lamps = true;
    night.lit_windows = true;
    lighting.set_look(manager.nightsky, night);
    lighting.set_look(c.data->NightSkyBox, night);

    SkyLook rain;
    rain.sun_intensity = 0.5f;
    rain.sun_color = {0.78f, 0.82f, 0.88f, 1};
    rain.sun_shadows = LightShadows::None;
    rain.fog = true;
    rain.fog_color = {0.42f, 0.45f, 0.48f, 1};
    // Linear haze: the storm's thicker air is in its rain, its dark sky and its light; the
    // ground darkens as it gets wet (weather_cycle.cpp) and shines from the start.
    rain.fog_mode = FogMode::Linear;
    rain.fog_start = 12;
    rain.fog_end = 230;
    // The ground's colours tint its textures: wet asphalt darker, and shining.
    const Color wet_road{0.62f, 0.64f, 0.68f, 1}, wet_shine{0.35f, 0.37f, 0.4f, 1};
    rain.surfaces = {{city_looks.asphalt, wet_road, wet_shine},
                     {city_looks.crossing, wet_road, wet_shine},
                     {city_looks.sidewalk, {0.8f, 0.8f, 0.82f, 1}, {0.12f, 0.12f, 0.13f, 1}}};
    // Sodden fields and dark, dripping woods.
    add_country(rain, city_looks,
                {wet_road, wet_shine, {0.68f, 0.7f, 0.7f, 1}, Color::rgba8(30, 56, 30), nullptr});
    lighting.set_look(manager.rainsky, rain);

    SkyLook snow;
    snow.sun_intensity = 0.8f;
    snow.sun_color = {0.92f, 0.95f, 1.0f, 1};
    snow.sun_shadows = LightShadows::None;
    snow.fog = true;
    snow.fog_color = {0.84f, 0.86f, 0.89f, 1};
    snow.fog_density = 0.011f;
    // Snow lies white on the pavements (brighter than the paving's own grey) and packed grey
    // on the road.
    const Color packed_snow{1.55f, 1.6f, 1.7f, 1}, slush{0.08f, 0.08f, 0.09f, 1};
    snow.surfaces = {{city_looks.sidewalk, {1.5f, 1.53f, 1.58f, 1}},
                     {city_looks.asphalt, packed_snow, slush},
                     {city_looks.crossing, packed_snow, slush}};
    // Snow over the fields, with the crops' rows and hedges showing through; frosted woods.
    add_country(snow, city_looks,
                {packed_snow,
                 slush,
                 {0.92f, 0.94f, 0.98f, 1},
                 Color::rgba8(112, 128, 120),
                 std::make_shared<Texture>(Texture{"fields_snow", 256, 256})});
    lighting.set_look(manager.snowsky, snow);
}

}  // namespace tg::content
