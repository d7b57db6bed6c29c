// The city itself: ground, streets, buildings, the pedestrians' navigation mesh, and the traffic
// and pedestrians that fill it.
#include "content/gameplay/scene_parts.h"

#include <cmath>
#include <map>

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
    look.set_material(paving);
    look.set_cast_shadows(false);
    look.set_visibility_tracked(false);
}

// Each street is one asphalt strip with its centre line, from one edge of the grid to the other.
void build_streets(World& world, Object& env, const CityLayout& city, const MaterialPtr& asphalt,
                   const MaterialPtr& paint) {
    const CitySettings& s = city.settings();
    Object& streets = world.create_object("Streets", &env);
    const float across_x = s.cols * city.pitch(), across_z = s.rows * city.pitch();
    for (int col = 0; col <= s.cols; ++col) {
        Vec3 mid = city.crossing({col, 0}) + Vec3{0, 0, across_z / 2};
        flat_box(world, "Street", streets, mid + Vec3{0, 0.01f, 0},
                 {s.road, 0.02f, across_z + s.road}, Quat::identity(), asphalt);
        flat_box(world, "CentreLine", streets, mid + Vec3{0, 0.025f, 0}, {0.2f, 0.01f, across_z},
                 Quat::identity(), paint);
    }
    for (int row = 0; row <= s.rows; ++row) {
        Vec3 mid = city.crossing({0, row}) + Vec3{across_x / 2, 0, 0};
        flat_box(world, "Street", streets, mid + Vec3{0, 0.012f, 0},
                 {across_x + s.road, 0.02f, s.road}, Quat::identity(), asphalt);
        flat_box(world, "CentreLine", streets, mid + Vec3{0, 0.027f, 0}, {across_x, 0.01f, 0.2f},
                 Quat::identity(), paint);
    }
}

// The buildings: a box drawn for each, and per block one static mesh of its boxes to collide
// with (few bodies, each only as wide as its block, so cars on the streets never pair with one).
void build_buildings(World& world, Object& env, const CityLayout& city) {
    Object& buildings = world.create_object("Buildings", &env);
    std::map<std::uint32_t, MaterialPtr> facades;
    std::map<std::pair<int, int>, std::shared_ptr<MeshData>> blocks;
    for (const Building& b : city.buildings()) {
        auto key = static_cast<std::uint32_t>(b.color.r * 255) << 16 |
                   static_cast<std::uint32_t>(b.color.g * 255) << 8 |
                   static_cast<std::uint32_t>(b.color.b * 255);
        auto& look = facades[key];
        if (!look) look = make_material("Facade", b.color);
        Object& o = world.create_object("Building", &buildings);
        o.transform().set_position(b.center);
        o.transform().set_local_scale(b.half_extents * 2);
        add_box_look(o, look);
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

Object& build_environment(World& world, const GameplayContent& content, const CityLooks& looks) {
    Object& env = world.create_object("EnvironmentObject");
    env.set_active(false);  // the controller switches it on at creation
    build_ground(world, env, content.city(), looks.sidewalk);
    build_streets(world, env, content.city(), looks.asphalt, looks.road_paint);
    build_buildings(world, env, content.city());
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
