// The city itself: ground, streets, buildings, the pedestrians' navigation mesh, and the traffic
// and pedestrians that fill it.
#include "content/gameplay/scene_parts.h"

#include <cmath>
#include <map>

#include "content/gameplay/building_looks.h"
#include "content/gameplay/city_traffic.h"
#include "content/gameplay/pedestrian_content.h"
#include "level/level_triggers.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/traffic.h"

namespace tg::content {

namespace {

// The city's scenery: nothing listens for it coming into view.
MeshRenderer& add_box_look(Object& o, const MaterialPtr& look) {
    auto& r = o.add_component<MeshRenderer>();
    r.set_primitive(PrimitiveKind::Box);
    r.set_material(look);
    r.set_visibility_tracked(false);
    return r;
}

Object& flat_box(World& world, std::string name, Object& parent, Vec3 centre, Vec3 size,
                 Quat rotation, const MaterialPtr& look) {
    Object& o = world.create_object(std::move(name), &parent);
    o.transform().set_position(centre);
    o.transform().set_rotation(rotation);
    o.transform().set_local_scale(size);
    auto& r = add_box_look(o, look);
    r.set_cast_shadows(false);
    return o;
}

// The six faces of a box, facing out.
void add_box_triangles(MeshData& mesh, Vec3 lo, Vec3 hi) {
    const int base = static_cast<int>(mesh.vertices.size());
    for (int k = 0; k < 8; ++k) {
        mesh.vertices.push_back({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
    }
    // Corner k has x from bit 0, y from bit 1, z from bit 2; each face as two triangles
    // wound so that cross(b - a, c - a) points out of the box.
    static constexpr int kFaces[12][3] = {
        {0, 4, 2}, {2, 4, 6},  // -x
        {1, 3, 5}, {3, 7, 5},  // +x
        {0, 1, 4}, {1, 5, 4},  // -y
        {2, 6, 3}, {3, 6, 7},  // +y
        {0, 2, 1}, {1, 2, 3},  // -z
        {4, 5, 6}, {5, 7, 6},  // +z
    };
    for (const auto& f : kFaces) {
        for (int v : f) mesh.indices.push_back(base + v);
    }
}

// The ground: one static plane under the whole city (boxes that wide lose precision in ray
// casts, and triangles cost every body more), paved as sidewalk, with the streets laid on it
// as asphalt strips.
void build_ground(World& world, Object& env, const CityLayout& city, const MaterialPtr& paving) {
    Vec3 lo = city.min_corner(), hi = city.max_corner();
    Object& ground = world.create_object("Ground", &env);
    ground.add_component<PlaneCollider>();
    Object& surface = world.create_object("Sidewalks", &ground);
    surface.transform().set_position({(lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2});
    surface.transform().set_local_scale({(hi.x - lo.x) / 10, 1, (hi.z - lo.z) / 10});
    auto& look = surface.add_component<MeshRenderer>();
    look.set_primitive(PrimitiveKind::Plane);
    // The paving texture covers 3 m.
    paving->main_texture_scale = {(hi.x - lo.x) / 3, (hi.z - lo.z) / 3};
    look.set_material(paving);
    look.set_cast_shadows(false);
    look.set_visibility_tracked(false);
}

// The streets: a strip of asphalt for every block's side, its texture 14 m long (with the lane
// markings, the kerbs and the gutters), and a square at every crossing with its zebra crossings.
// Strips along x are turned, so that every strip's texture runs along its street.
void build_streets(World& world, Object& env, const CityLayout& city, const CityLooks& looks) {
    const CitySettings& s = city.settings();
    Object& streets = world.create_object("Streets", &env);
    const float length = city.pitch() - s.road;
    looks.asphalt->main_texture_scale = {length / 14.0f, 1};
    const Quat along_x = Quat::euler(0, 90, 0);
    for (int col = 0; col <= s.cols; ++col)
        for (int row = 0; row <= s.rows; ++row) {
            const Vec3 at = city.crossing({col, row});
            flat_box(world, "Crossing", streets, at + Vec3{0, 0.012f, 0}, {s.road, 0.02f, s.road},
                     Quat::identity(), looks.crossing);
            if (row < s.rows)
                flat_box(world, "Street", streets, at + Vec3{0, 0.01f, city.pitch() / 2},
                         {s.road, 0.02f, length}, Quat::identity(), looks.asphalt);
            if (col < s.cols)
                flat_box(world, "Street", streets, at + Vec3{city.pitch() / 2, 0.01f, 0},
                         {s.road, 0.02f, length}, along_x, looks.asphalt);
        }
}

// Round the city: farmland out to the horizon, a ring road just beyond the outer sidewalks, and
// copses on the fields, so that the streets at the edge and the full map
// never look out on bare ground. A few big shapes, drawn only: nothing collides with them.
void build_surroundings(World& world, Object& env, const CityLayout& city, CityLooks& looks) {
    constexpr float kReach = 640;            // metres of fields beyond the city's ground
    constexpr float kFieldRepeat = 400;      // metres of farmland in one repeat of its texture
    constexpr float kRingGap = 14;           // from the city's ground to the ring road's kerb
    constexpr float kFieldsHeight = -0.02f;  // just under the city's ground
    const float road = city.settings().road;
    const Vec3 lo = city.min_corner(), hi = city.max_corner();
    const Vec3 mid = (lo + hi) * 0.5f, size = hi - lo;
    Object& around = world.create_object("Surroundings", &env);
    // With the fields out to the horizon no sky shows under it.
    RenderSettings::of(world).ground_height = kFieldsHeight;
    auto fields = [&](Vec3 centre, float wide, float deep) {
        MaterialPtr look = CityLooks::textured_material("Fields", "fields");
        look->main_texture_scale = {wide / kFieldRepeat, deep / kFieldRepeat};
        looks.fields.push_back(look);
        Object& o = world.create_object("Fields", &around);
        o.transform().set_position({centre.x, kFieldsHeight, centre.z});
        o.transform().set_local_scale({wide / 10, 1, deep / 10});  // the plane is 10 m square
        auto& r = o.add_component<MeshRenderer>();
        r.set_primitive(PrimitiveKind::Plane);
        r.set_material(look);
        r.set_cast_shadows(false);
        r.set_visibility_tracked(false);
    };
    const float band_z = size.z / 2 + kReach / 2, wide = size.x + 2 * kReach;
    fields(mid + Vec3{0, 0, band_z}, wide, kReach);
    fields(mid - Vec3{0, 0, band_z}, wide, kReach);
    const float band_x = size.x / 2 + kReach / 2;
    fields(mid + Vec3{band_x, 0, 0}, kReach, size.z);
    fields(mid - Vec3{band_x, 0, 0}, kReach, size.z);

    // The ring road, its lanes marked as the city's streets are.
    const float ring_x = size.x / 2 + kRingGap + road / 2,
                ring_z = size.z / 2 + kRingGap + road / 2;
    const Quat along_x = Quat::euler(0, 90, 0);
    auto ring = [&](Vec3 centre, float length, Quat turn) {
        MaterialPtr look = CityLooks::textured_material("RingRoad", "asphalt_street");
        look->main_texture_scale = {length / 14.0f, 1};
        looks.ring_roads.push_back(look);
        flat_box(world, "RingRoad", around, centre + Vec3{0, 0.01f, 0}, {road, 0.02f, length}, turn,
                 look);
    };
    ring(mid + Vec3{0, 0, ring_z}, 2 * ring_x + road, along_x);
    ring(mid - Vec3{0, 0, ring_z}, 2 * ring_x + road, along_x);
    ring(mid + Vec3{ring_x, 0, 0}, 2 * ring_z - road, Quat::identity());
    ring(mid - Vec3{ring_x, 0, 0}, 2 * ring_z - road, Quat::identity());

    // Copses on the fields beyond the ring road: round clumps of trees, in a loose belt.
    const MaterialPtr woods = make_material("Woods", Color::rgba8(44, 78, 38));
    looks.woods = woods;
    const float belt = kRingGap + road + 30;
    for (int side = 0; side < 4; ++side) {
        const bool along_x_side = side < 2;
        const float sign = side % 2 ? -1.0f : 1.0f;
        const float half_along = (along_x_side ? size.x : size.z) / 2 + belt;
        const float out = (along_x_side ? size.z : size.x) / 2 + belt;
        for (int k = 0; k < 9; ++k) {
            // A fixed scatter: each copse its own size and distance from the road.
            const int h = (k * 7 + side * 3) % 5;
            const float along =
                -half_along + (static_cast<float>(k) + 0.3f + 0.1f * h) * (2 * half_along / 9);
            const float away = out + 8 * static_cast<float>(h) + 60 * static_cast<float>(k % 2);
            const float across = 16 + 4 * static_cast<float>(h);
            Object& o = world.create_object("Copse", &around);
            o.transform().set_position(along_x_side ? mid + Vec3{along, 0, sign * away}
                                                    : mid + Vec3{sign * away, 0, along});
            o.transform().set_local_scale({across, 9 + static_cast<float>(h), across * 1.2f});
            auto& r = o.add_component<MeshRenderer>();
            r.set_primitive(PrimitiveKind::Sphere);
            r.set_material(woods);
            r.set_cast_shadows(false);
            r.set_visibility_tracked(false);
        }
    }
}

// The buildings: a model drawn for each (building_looks.h), and per block one static mesh of
// their boxes to collide with (few bodies, each only as wide as its block, so cars on the
// streets never pair with one). A building's colour tints its model's trims.
void build_buildings(World& world, Object& env, const CityLayout& city, CityLooks& looks) {
    Object& buildings = world.create_object("Buildings", &env);
    std::map<std::uint32_t, MaterialPtr> facades;
    std::map<std::pair<int, int>, std::shared_ptr<MeshData>> blocks;
    for (std::size_t i = 0; i < city.buildings().size(); ++i) {
        const Building& b = city.buildings()[i];
        auto key = static_cast<std::uint32_t>(b.color.r * 255) << 16 |
                   static_cast<std::uint32_t>(b.color.g * 255) << 8 |
                   static_cast<std::uint32_t>(b.color.b * 255);
        auto& trim = facades[key];
        if (!trim) {
            trim = make_material("Facade", b.color);
            looks.buildings.push_back(trim);
        }
        const BuildingLook look = building_look(b, i);
        Object& o = world.create_object("Building", &buildings);
        o.transform().set_position({b.center.x, 0, b.center.z});
        o.transform().set_rotation(Quat::euler(0, look.yaw, 0));
        o.transform().set_local_scale(look.scale);
        auto& r = o.add_component<MeshRenderer>();
        const Vec3 half = look.model_size * 0.5f;
        r.set_model(look.model, Bounds{{0, half.y, 0}, half});
        r.set_material(trim);
        r.set_visibility_tracked(false);
        auto block = std::make_pair(static_cast<int>(std::floor(b.center.x / city.pitch())),
                                    static_cast<int>(std::floor(b.center.z / city.pitch())));
        auto& walls = blocks[block];
        if (!walls) walls = std::make_shared<MeshData>();
        add_box_triangles(*walls, b.center - b.half_extents, b.center + b.half_extents);
    }
    for (auto& [block, walls] : blocks) {
        Object& o = world.create_object("BlockWalls", &buildings);
        o.add_component<MeshCollider>().set_mesh(walls);
        o.add_component<CollissionDetection>();  // the truck hitting a wall
    }
}

void build_navigation(World& world, Object& env, const CityLayout& city) {
    Object& o = world.create_object("NavMeshSurface", &env);
    add_city_walkways(o.add_component<NavMeshSurface>(), city);
}

}  // namespace

MaterialPtr CityLooks::textured_material(const char* name, const char* texture) {
    MaterialPtr m = make_material(name, Color::white());
    m->main_texture = std::make_shared<Texture>(Texture{texture, 512, 512});
    return m;
}

Object& build_environment(World& world, const GameplayContent& content, CityLooks& looks) {
    Object& env = world.create_object("EnvironmentObject");
    env.set_active(false);  // the controller switches it on at creation
    build_ground(world, env, content.city(), looks.sidewalk);
    build_streets(world, env, content.city(), looks);
    build_surroundings(world, env, content.city(), looks);
    build_buildings(world, env, content.city(), looks);
    build_navigation(world, env, content.city());
    return env;
}

void build_traffic(World& world, GameManager& manager, const CityLayout& city) {
    Object& traffic = world.create_object("TrafficComponentObject");
    auto& controller = traffic.add_component<TrafficController>();
    controller.settings().budget = world.device().city_load().traffic_budget.value_or(12);
    // The layer the barriers' closing and the horn zones listen for.
    controller.settings().car_layer = kBarrierAndHornLayer;
    traffic.add_component<TrafficCarCollisions>();
    controller.set_lanes(traffic_lanes(city));
    traffic.set_active(false);
    manager.TrafficComponentObject = &controller;
    Object& scene_object = world.create_object("TrafficSceneObject");
    build_pedestrians(world, scene_object, city, manager.DrivingCamera.get());
    scene_object.set_active(false);
    manager.TrafficSceneObject = &scene_object;
}

}  // namespace tg::content
