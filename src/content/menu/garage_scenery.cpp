// The garage hall behind the menus: the hall model with a bay for each truck, ceiling lamps
// over each bay, the six trucks on their pivots, the orbit camera, and the day-night light
// show with its night-only lamps and per-truck headlights.
#include <string>

#include "content/data/trucks.h"
#include "content/menu/menu_scene.h"
#include "content/shared/materials.h"
#include "menus/garage_lights.h"
#include "platform/render.h"
#include "world/cameras.h"

namespace tg::content {

namespace {

constexpr float kBaySpacing = 10;      // metres between truck pivots along X
constexpr float kPivotHeight = 1.6f;   // the camera looks at the truck's middle
constexpr float kHallDepthBack = -11;  // the back wall
constexpr float kHallDepthFront = 16;  // the open front, behind the camera
constexpr float kHallHeight = 9;
constexpr float kCameraDistance = 11.5f;
constexpr float kHallModelWidth = 70;  // garage_hall.glb: six bays and a bay's room at each end

Object& shape(World& world, std::string name, Object& parent, PrimitiveKind kind, Vec3 at,
              Vec3 size, const MaterialPtr& material, bool shadows = true) {
    Object& o = world.create_object(std::move(name), &parent);
    o.transform().set_local_position(at);
    o.transform().set_local_scale(size);
    auto& r = o.add_component<MeshRenderer>();
    r.set_primitive(kind);
    r.set_material(material);
    r.set_cast_shadows(shadows);
    return o;
}

Object& block(World& world, std::string name, Object& parent, Vec3 at, Vec3 size,
              const MaterialPtr& material, bool shadows = true) {
    return shape(world, std::move(name), parent, PrimitiveKind::Box, at, size, material, shadows);
}

Light& point_light(World& world, std::string name, Object& parent, Vec3 at, Color color,
                   float intensity, float range) {
    Object& o = world.create_object(std::move(name), &parent);
    o.transform().set_local_position(at);
    auto& light = o.add_component<Light>();
    light.set_type(LightType::Point);
    light.set_color(color);
    light.set_intensity(intensity);
    light.set_range(range);
    light.set_shadows(LightShadows::None);
    return light;
}

float bay_x(std::size_t i) {
    return static_cast<float>(i) * kBaySpacing;
}

struct HallLooks {
    MaterialPtr wall = make_material("GarageWall", Color::white());
    MaterialPtr lamp = make_material("CeilingLamp", Color::rgba8(250, 248, 236));
    MaterialPtr neon = make_material("NightNeon", Color::rgba8(60, 200, 255));
    MaterialPtr tyre = make_material("Tyre", Color::rgba8(22, 22, 24));
};

// The hall model (floor with painted bays, walls with a band of windows onto the sky, roof
// trusses and workshop things) is made for six bays; another count stretches it along the row.
// The lamps over the bays are boxes of their own, so that only they glow at night.
void build_hall(World& world, Object& hall, std::size_t trucks, const HallLooks& looks,
                GarageLightController& lights) {
    const float left = -kBaySpacing;
    const float right = bay_x(trucks - 1) + kBaySpacing;
    const float mid = (left + right) / 2;
    const float mid_z = (kHallDepthFront + kHallDepthBack) / 2;
    Object& shell = world.create_object("HallModel", &hall);
    shell.transform().set_local_position({mid, 0, mid_z});
    shell.transform().set_local_scale({(right - left) / kHallModelWidth, 1, 1});
    auto& model = shell.add_component<MeshRenderer>();
    const float half_depth = (kHallDepthFront - kHallDepthBack) / 2;
    model.set_model("garage_hall",
                    Bounds::from_min_max({-kHallModelWidth / 2, -0.1f, -half_depth},
                                         {kHallModelWidth / 2, kHallHeight + 0.3f, half_depth}));
    model.set_material(looks.wall);
    // The walls cast no shadow: the sun comes in through the roof lights over the bays.
    model.set_cast_shadows(false);
    // A lamp over every bay.
    for (std::size_t i = 0; i < trucks; ++i) {
        const float x = bay_x(i);
        block(world, "LampHousing", hall, {x, kHallHeight - 1.6f, 0}, {3.2f, 0.15f, 0.8f},
              looks.lamp, false);
        point_light(world, "BayLight", hall, {x, kHallHeight - 2.1f, 1.5f},
                    Color::rgba8(255, 244, 224), 1.6f, 16);
    }
    // The ends of the hall, lit by lamps of their own.
    for (float side : {left + 2.5f, right - 2.5f}) {
        point_light(world, "WallLight", hall, {side, kHallHeight - 2.5f, 2},
                    Color::rgba8(255, 240, 220), 1.2f, 14);
    }
    lights.EmissionMaterials = {looks.lamp};
}

// Shown only at night: a neon strip along the back wall, whose lamp (element 0) fades in.
std::vector<Ref<Object>> build_night_objects(World& world, Object& hall, std::size_t trucks,
                                             const HallLooks& looks) {
    const float right = bay_x(trucks - 1);
    Object& neon = world.create_object("NightNeon", &hall);
    looks.neon->unlit = true;
    block(world, "Strip", neon, {right / 2, 5.3f, kHallDepthBack + 0.3f},
          {right + kBaySpacing, 0.18f, 0.1f}, looks.neon, false);
    point_light(world, "NightLamp", neon, {right / 2, 5, kHallDepthBack + 2},
                Color::rgba8(120, 200, 255), 0, 30);
    neon.set_active(false);
    return {Ref<Object>(&neon)};
}

// One truck on its pivot, painted in its colour with a reflective coat, and its headlights
// (off until a night shows it).
Object& build_truck(World& world, Object& stuff, const TruckData& data, std::size_t i,
                    const HallLooks& looks, GarageLightController& lights) {
    const std::string index = "[" + std::to_string(i) + "]";
    Object& pivot = world.create_object("Targets" + index, &stuff);
    pivot.transform().set_local_position({bay_x(i), kPivotHeight, 0});
    Object& truck = world.create_object("GarageTruck" + index, &pivot);
    truck.transform().set_local_position({0, -kPivotHeight, 0});
    auto paint = make_material("TruckPaint" + index, data.color);
    paint->set_color("_ReflectColor", Color{0.55f, 0.55f, 0.6f, 1});
    auto& body = truck.add_component<MeshRenderer>();
    // The same model the truck drives with in the levels.
    body.set_model("truck" + std::to_string(i % 6),
                   Bounds::from_min_max({-1.3f, 0, -3.6f}, {1.3f, 3.2f, 3.4f}));
    body.set_material(paint);
    const Vec3 wheels[] = {{-1.05f, 0.52f, 2.2f}, {1.05f, 0.52f, 2.2f}, {-1, 0.52f, -1},
                           {1, 0.52f, -1},        {-1, 0.52f, -2.3f},   {1, 0.52f, -2.3f}};
    for (Vec3 at : wheels) {
        Object& tyre = shape(world, "Tyre", truck, PrimitiveKind::Cylinder, at,
                             {1.04f, 0.2f, 1.04f}, looks.tyre);
        tyre.transform().set_local_euler_angles({0, 0, 90});
    }
    lights.ShinyMaterialsOfTrucks.push_back(paint);
    lights.DefaultColorOfShinyMaterialsOfTruck.push_back(Color{0.55f, 0.55f, 0.6f, 1});
    lights.TargetColorOfShinyMaterialsOfTruck.push_back(Color{0.12f, 0.14f, 0.3f, 1});

    Object& head = world.create_object("LightsInTrucks" + index, &truck);
    head.transform().set_local_position({0, 1.25f, 3.0f});
    auto& beam = head.add_component<Light>();
    beam.set_type(LightType::Spot);
    beam.set_color({1.0f, 0.95f, 0.85f, 1});
    beam.set_intensity(4);
    beam.set_range(30);
    beam.set_spot_angle(60);
    beam.set_shadows(LightShadows::None);
    auto lens = make_material("HeadLens", Color::rgba8(255, 250, 220));
    lens->unlit = true;
    for (float side : {-0.92f, 0.92f}) {  // over the truck models' own head lamps
        block(world, "Lens", head, {side, 0, 0}, {0.42f, 0.22f, 0.04f}, lens, false);
    }
    head.set_active(false);
    lights.LightsInTrucks.emplace_back(&head);
    return pivot;
}

OnDragCameraRotater& build_camera(World& world, Object& parent, std::vector<Ref<Object>> pivots) {
    Object& cam = world.create_object("GarageCamera", &parent);
    auto& camera = cam.add_component<Camera>();
    camera.set_field_of_view(55);
    camera.set_far_clip(300);
    auto& rotater = cam.add_component<OnDragCameraRotater>();
    rotater.truck_chosen = light_garage_truck;
    rotater.Targets = std::move(pivots);
    rotater._distanceFromTarget = kCameraDistance;
    rotater.reset_rotationX = 9;
    rotater.reset_rotationY = 42;
    rotater._rotationX = rotater.reset_rotationX;
    rotater._rotationY = rotater.reset_rotationY;
    rotater._currentRotation = {rotater.reset_rotationX, rotater.reset_rotationY, 0};
    // Starts at rest in front of truck 0; the home pose the garage's back button snaps to.
    const Quat rest = Quat::euler(
        {rotater.reset_rotationX, rotater.reset_rotationY + OnDragCameraRotater::kYawOffset, 0});
    const Vec3 at = Vec3{0, kPivotHeight, 0} - rest * Vec3::forward() * kCameraDistance;
    cam.transform().set_position(at);
    cam.transform().set_rotation(rest);
    Object& home = world.create_object("CameraHome", &parent);
    home.transform().set_position(at);
    home.transform().set_rotation(rest);
    return rotater;
}

}  // namespace

Object& build_garage_scenery(World& world) {
    TrucksResult trucks = load_trucks(default_trucks_path());
    if (!trucks.error.empty()) world.log().error(trucks.error);

    Object& root = world.create_object("GarageObjectParent");
    auto& lights = root.add_component<GarageLightController>();
    lights.Duration = 20;  // the first dusk; later fades take 30 s
    const HallLooks looks;
    const std::size_t count = std::max<std::size_t>(trucks.trucks.size(), 1);

    // The day sky through the windows, tinted towards night by the show.
    lights.skyMaterial = make_material("GarageDaySky", Color::white());
    lights.skyMaterialNight = make_material("GarageNightSky", Color::white());
    RenderSettings& render = RenderSettings::of(world);
    render = RenderSettings{};
    render.skybox = lights.skyMaterial;
    render.ambient_light = kGarageDayAmbient;

    Object& sun_object = world.create_object("DirectionalLight", &root);
    sun_object.transform().set_euler_angles({50, 210, 0});
    auto& sun = sun_object.add_component<Light>();
    sun.set_color({1.0f, 0.96f, 0.88f, 1});
    sun.set_intensity(1.1f);
    lights.DirectionalLight = &sun;
    lights.DefaultDirectionalLightColor = sun.color();

    Object& hall = world.create_object("GarageHall", &root);
    build_hall(world, hall, count, looks, lights);
    lights.NightObjects = build_night_objects(world, hall, count, looks);

    Object& stuff = world.create_object("GarageStuff", &root);
    lights.GarageStuff = &stuff;
    std::vector<Ref<Object>> pivots;
    for (std::size_t i = 0; i < trucks.trucks.size(); ++i) {
        pivots.emplace_back(&build_truck(world, stuff, trucks.trucks[i], i, looks, lights));
    }
    build_camera(world, root, std::move(pivots));
    return root;
}

}  // namespace tg::content
