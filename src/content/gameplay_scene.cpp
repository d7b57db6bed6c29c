/*
 * Turns the level and truck data into a complete driving scene made of objects created in code.
 * The data is read once per world, kept in a world system and shared by every build, while the
 * scene is assembled anew from it. Assembly follows its dependencies: skies before the lighting
 * that is keyed by them, the driving camera before the weather and pedestrians that use it, and
 * the level markers before the route lines that point at them. GameManager is where the results
 * meet, and its per-level lists are matched by index, so each builder adds exactly one entry per
 * level. Much of the scene starts inactive and waits to be switched on.
 */
#include "content/gameplay_scene.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/city_traffic.h"
#include "content/gameplay_hud.h"
#include "content/gameplay_panels.h"
#include "content/level_props.h"
#include "content/minimap_content.h"
#include "content/panels.h"
#include "content/pedestrian_content.h"
#include "content/ui_builders.h"
#include "content/weather_lighting.h"
#include "level/autopilot.h"
#include "level/cutscenes.h"
#include "level/game_manager.h"
#include "level/level_end.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/fx.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "world/cameras.h"

namespace tg::content {

namespace {

// ---- content ---------------------------------------------------------------------------------

class GameplayContentHolder : public System {
  public:
    // Held by a world system so that the reference gameplay_content hands out stays valid for as
    // long as the world keeps the system.
    GameplayContent content;
};

struct Instruction {
    std::string text;
    std::string clip;
};

// Places entries by their level number and not by their order in the file. If the first entry is
// for level 3, the list grows to four and slots 0 to 2 stay blank; a second entry for the same
// level replaces the first. A missing or malformed file is logged, and whatever was read before
// the failure is kept.
std::vector<Instruction> load_instructions(Log& log) {
    std::vector<Instruction> out;
    auto path = std::filesystem::path(TRUCKGAME_DATA_DIR) / "levels" / "instructions.json";
    std::ifstream in(path);
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        for (const auto& entry : j.at("instructions")) {
            auto level = entry.at("level").get<int>();
            // Must come before the cast below: a negative number turned into size_t would become a
            // huge index.
            if (level < 0) continue;
            if (out.size() <= static_cast<std::size_t>(level)) out.resize(level + 1);
            out[level] = {entry.at("text").get<std::string>(), entry.at("clip").get<std::string>()};
        }
    } catch (const std::exception& e) {
        log.error(std::string("instructions: cannot read ") + path.string() + ": " + e.what());
    }
    return out;
}

// Each call makes a separate material, even for a name already used. Objects share a look only by
// sharing the pointer, and code that recolours or compares materials depends on that.
MaterialPtr material(std::string name, Color color) {
    auto m = std::make_shared<Material>(std::move(name));
    m->color = color;
    return m;
}

// Needs the trucks and levels already stored in `c`. The lists it fills are read by position, so
// entry i must belong to truck i or level i throughout.
void fill_asset_record(World& world, GameplayContent& c) {
    auto& data = *c.data;
    data.DaySkyBox = material("DaySky", Color::rgba8(140, 190, 235));
    data.NightSkyBox = material("NightSky", Color::rgba8(12, 16, 36));
    for (std::size_t i = 0; i < c.trucks.size(); ++i) {
        const TruckData& truck = c.trucks[i];
        // Four lists grow by one per truck in this loop. Skipping a push for one truck would shift
        // every later truck's dashboard or cutscene model.
        data.PlayerTrucks.push_back(player_truck_template(truck, static_cast<int>(i)));
        data.CutSceneTrucks.push_back(cutscene_truck_template(truck, static_cast<int>(i)));
        auto dash = material("TruckDashboard" + std::to_string(i), Color::white());
        dash->main_texture =
            std::make_shared<Texture>(Texture{"Dashboard" + std::to_string(i), 512, 256});
        data.TruckDashboardMats.push_back(dash);
        data.TruckDashboardTextures.push_back(
            std::make_shared<Texture>(Texture{truck.dashboard_texture, 512, 256}));
    }
    // The trailer templates are made once and shared by all levels; each level only holds pointers
    // to the three.
    const auto trailer0 = level_trailer_template(TrailerKind::ForTruck0);
    const auto trailer1 = level_trailer_template(TrailerKind::ForTruck1);
    const auto trailer = level_trailer_template(TrailerKind::ForOthers);
    auto instructions = load_instructions(world.log());
    AudioSystem& audio = AudioSystem::of(world);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        LevelsData level;
        level.Trailer = trailer;
        level.trailertruck0 = trailer0;
        level.trailertruck1 = trailer1;
        level.FinishPoint = finish_point_template();
        // Levels past the end of the instruction list keep an empty statement and no clip, so a
        // short or unreadable file does not stop a level from being recorded.
        if (i < instructions.size()) {
            level.Statement = instructions[i].text;
            level.statmentClip = audio.clip(instructions[i].clip, 4.0);
        }
        data.LevelDataObject.push_back(std::move(level));
    }
}

// Fills the record in steps that build on each other: city, levels and trucks, then the geometry,
// which needs the city, then the asset record, which needs the rest.
GameplayContent read_content(World& world) {
    GameplayContent c;
    c.data = std::make_shared<GamePlayDataHolder>();
    LevelsResult levels = load_levels(default_levels_path());
    TrucksResult trucks = load_trucks(default_trucks_path());
    // The level file's error wins if both fail. The record returned then still has a data holder
    // and a default city but no levels or trucks, so loops over levels simply do not run.
    c.error = !levels.error.empty() ? levels.error : trucks.error;
    if (!c.error.empty()) {
        world.log().error(c.error);
        c.city_ = std::make_shared<CityLayout>();
        return c;
    }
    c.city_settings = levels.file.city;
    c.city_ = std::make_shared<CityLayout>(c.city_settings);
    c.levels = std::move(levels.file.levels);
    c.trucks = std::move(trucks.trucks);
    // One geometry per level, in the same order; the builders read levels[i] and geometry[i] as a
    // pair.
    for (const LevelSpec& level : c.levels) c.geometry.push_back(level_geometry(c.city(), level));
    fill_asset_record(world, c);
    return c;
}

// Names the objects after the list slot they fill: indexed("truckPos", 3) gives "truckPos[3]".
std::string indexed(const char* field, std::size_t i) {
    return std::string(field) + "[" + std::to_string(i) + "]";
}

MeshRenderer& add_box_look(Object& o, const MaterialPtr& look) {
    auto& r = o.add_component<MeshRenderer>();
    r.set_primitive(PrimitiveKind::Box);
    r.set_material(look);
    return r;
}

// `centre` and `rotation` are in world space, but `size` becomes the local scale of a box one unit
// wide, so it is the true size only under parents that are not scaled.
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

// ---- the city --------------------------------------------------------------------------------

// The six faces of a box, facing out.
void add_box_triangles(MeshData& mesh, Vec3 lo, Vec3 hi) {
    // Corners already in the mesh shift the new ones, which lets many boxes share one mesh. The
    // second box starts at 8, so its corner 5 is stored as index 13.
    const int base = static_cast<int>(mesh.vertices.size());
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the low or high side on each axis: k = 5 is binary 101 and gives
        // hi.x, lo.y, hi.z. The face table below relies on this numbering.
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

// The ground: one static triangle pair under the whole city (boxes that wide lose precision
// in ray casts), paved as sidewalk, with the streets laid on it as asphalt strips.
void build_ground(World& world, Object& env, const CityLayout& city, const MaterialPtr& paving) {
    Vec3 lo = city.min_corner(), hi = city.max_corner();
    Object& ground = world.create_object("Ground", &env);
    auto mesh = std::make_shared<MeshData>();
    // Both triangles are wound so that their normals point up: for 0, 1, 2 the edges are +z and
    // +x, whose cross product is +y. The vertices are world coordinates, so this object must stay
    // unscaled at the origin.
    mesh->vertices = {{lo.x, 0, lo.z}, {lo.x, 0, hi.z}, {hi.x, 0, lo.z}, {hi.x, 0, hi.z}};
    mesh->indices = {0, 1, 2, 2, 1, 3};
    ground.add_component<MeshCollider>().set_mesh(mesh);
    Object& surface = world.create_object("Sidewalks", &ground);
    surface.transform().set_position({(lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2});
    // The visible plane is a child, so its scale leaves the collider alone. The plane primitive is
    // 10 units wide, hence the division: a city 500 wide gets a scale of 50.
    surface.transform().set_local_scale({(hi.x - lo.x) / 10, 1, (hi.z - lo.z) / 10});
    auto& look = surface.add_component<MeshRenderer>();
    look.set_primitive(PrimitiveKind::Plane);
    look.set_material(paving);
    look.set_cast_shadows(false);
}

// Each street is one asphalt strip with its centre line, from one edge of the grid to the other.
void build_streets(World& world, Object& env, const CityLayout& city, const MaterialPtr& asphalt,
                   const MaterialPtr& paint) {
    const CitySettings& s = city.settings();
    Object& streets = world.create_object("Streets", &env);
    const float across_x = s.cols * city.pitch(), across_z = s.rows * city.pitch();
    // A grid of cols blocks has cols + 1 streets running past them, hence `<=` here and in the row
    // loop below.
    for (int col = 0; col <= s.cols; ++col) {
        Vec3 mid = city.crossing({col, 0}) + Vec3{0, 0, across_z / 2};
        // The strip is longer than the grid by one road width, half at each end, so the asphalt
        // fills the outermost crossings to their corners.
        flat_box(world, "Street", streets, mid + Vec3{0, 0.01f, 0},
                 {s.road, 0.02f, across_z + s.road}, Quat::identity(), asphalt);
        flat_box(world, "CentreLine", streets, mid + Vec3{0, 0.025f, 0}, {0.2f, 0.01f, across_z},
                 Quat::identity(), paint);
    }
    for (int row = 0; row <= s.rows; ++row) {
        Vec3 mid = city.crossing({0, row}) + Vec3{across_x / 2, 0, 0};
        // Row strips lie 2 mm above the column strips, with tops at 0.022 against 0.02, so the two
        // do not flicker where they cross. The column paint reaches 0.03 and the row paint 0.032,
        // so both lines stay visible on top.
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
        // Packs the colour into one number so that buildings of the same colour share a material.
        // Red 1, green 0.5, blue 0 become 255, 127 and 0, or 0xFF7F00; colours that truncate to
        // the same bytes use the first one's material.
        auto key = static_cast<std::uint32_t>(b.color.r * 255) << 16 |
                   static_cast<std::uint32_t>(b.color.g * 255) << 8 |
                   static_cast<std::uint32_t>(b.color.b * 255);
        auto& look = facades[key];
        if (!look) look = material("Facade", b.color);
        Object& o = world.create_object("Building", &buildings);
        o.transform().set_position(b.center);
        o.transform().set_local_scale(b.half_extents * 2);
        add_box_look(o, look);
        // Buildings are grouped by the pitch-sized cell their centre falls in. Floor is used
        // because a plain cast rounds towards zero and would merge the cells on both sides of it:
        // -0.3 belongs to cell -1, not 0.
        auto block = std::make_pair(static_cast<int>(std::floor(b.center.x / city.pitch())),
                                    static_cast<int>(std::floor(b.center.z / city.pitch())));
        auto& walls = blocks[block];
        if (!walls) walls = std::make_shared<MeshData>();
        // The wall boxes are stored in world coordinates, so the BlockWalls objects that carry
        // these meshes are left at the origin without a scale.
        add_box_triangles(*walls, b.center - b.half_extents, b.center + b.half_extents);
    }
    for (auto& [block, walls] : blocks) {
        world.create_object("BlockWalls", &buildings).add_component<MeshCollider>().set_mesh(walls);
    }
}

// Pedestrians walk the sidewalks of the blocks, around the buildings.
void build_navigation(World& world, Object& env, const CityLayout& city) {
    Object& o = world.create_object("NavMeshSurface", &env);
    auto& surface = o.add_component<NavMeshSurface>();
    surface.settings().cell_size = 0.75f;
    surface.settings().cell_height = 0.25f;
    const CitySettings& s = city.settings();
    for (int col = 0; col < s.cols; ++col) {
        for (int row = 0; row < s.rows; ++row) {
            // Half a road along both axes leads from the middle of a crossing to the corner of the
            // block: with a road 12 wide, 6 each way. Only the blocks are added as ground, so the
            // streets between them are not.
            Vec3 corner = city.crossing({col, row}) + Vec3{s.road / 2, 0, s.road / 2};
            surface.add_ground_rect(corner, corner + Vec3{s.block, 0, s.block});
        }
    }
    // The same boxes that are drawn and collided with are cut out here, so a change to a
    // building's extents reaches all three.
    for (const Building& b : city.buildings()) {
        surface.add_obstacle(b.center - b.half_extents, b.center + b.half_extents);
    }
}

// The materials of the ground, which the weather recolours.
struct CityLooks {
    MaterialPtr sidewalk = material("Sidewalk", Color::rgba8(150, 150, 146));
    MaterialPtr asphalt = material("Asphalt", Color::rgba8(58, 60, 64));
    MaterialPtr road_paint = material("RoadPaint", Color::rgba8(236, 236, 228));
};

// The root is inactive before anything is added to it, so the children are built under an inactive
// parent. Everything here reads the same city layout, which keeps drawing, collision and
// navigation aligned.
Object& build_environment(World& world, const GameplayContent& content, const CityLooks& looks) {
    Object& env = world.create_object("EnvironmentObject");
    env.set_active(false);  // the controller switches it on at creation
    build_ground(world, env, content.city(), looks.sidewalk);
    build_streets(world, env, content.city(), looks.asphalt, looks.road_paint);
    build_buildings(world, env, content.city());
    build_navigation(world, env, content.city());
    return env;
}

// ---- traffic -------------------------------------------------------------------------------

void build_traffic(World& world, GameManager& manager, const CityLayout& city) {
    // Needs manager.DrivingCamera, which the pedestrians are given, so build_driving must have
    // run. Vehicles and pedestrians sit under separate roots, both left inactive, so they can be
    // switched on independently.
    Object& traffic = world.create_object("TrafficComponentObject");
    auto& controller = traffic.add_component<TrafficController>();
    controller.settings().budget = 12;
    controller.set_lanes(traffic_lanes(city));
    traffic.set_active(false);
    manager.TrafficComponentObject = &controller;
    Object& scene_object = world.create_object("TrafficSceneObject");
    build_pedestrians(world, scene_object, city, manager.DrivingCamera.get());
    scene_object.set_active(false);
    manager.TrafficSceneObject = &scene_object;
}

// ---- one level -------------------------------------------------------------------------------

Object& marker(World& world, std::string name, Object& parent, const Placement& at) {
    Object& o = world.create_object(std::move(name), &parent);
    o.transform().set_position(at.position);
    o.transform().set_rotation(at.rotation);
    return o;
}

Object& build_arrows(World& world, std::string name, Object& parent, const std::vector<Vec3>& line,
                     const MaterialPtr& look) {
    Object& arrows = world.create_object(std::move(name), &parent);
    const float length = line_length(line);
    for (float d = 10; d < length - 4; d += 24) {
        Placement at = point_along(line, d);
        Object& arrow = world.create_object("Arrow", &arrows);
        // Lifted clear of the street paint, whose highest top is at 0.032, when the line itself
        // runs at ground level.
        arrow.transform().set_position(at.position + Vec3{0, 0.06f, 0});
        arrow.transform().set_rotation(at.rotation);
        arrow.transform().set_local_scale({2.4f, 1, 3.2f});
        auto& r = arrow.add_component<MeshRenderer>();
        r.set_primitive(PrimitiveKind::Arrow);
        r.set_material(look);
        r.set_cast_shadows(false);
    }
    return arrows;
}

void place(World& world, Object& parent, const TemplatePtr& tmpl, const Placement& at) {
    if (tmpl) world.instantiate(*tmpl, at.position, at.rotation, &parent);
}

void build_prompts(World& world, Object& level, const CityLayout& city,
                   const std::vector<Crossing>& route, const std::vector<Vec3>& line,
                   float start_along, DirectionVoType opening) {
    // An empty route means the leg does not exist, so it gets neither the opening prompt nor any
    // turns.
    if (route.empty()) return;
    place(world, level, voice_prompt_template(opening), point_along(line, 12));
    for (const TurnPoint& turn : turn_points(city, route, start_along)) {
        // A value above zero is a left turn; anything else takes the right-hand prompt.
        auto type = turn.turn > 0 ? DirectionVoType::TurnLeft : DirectionVoType::TurnRight;
        place(world, level, voice_prompt_template(type), turn.placement);
    }
}

// An unknown kind is logged and gives null, which `place` skips, so a bad entry in the level data
// costs that one prop and not the whole level.
TemplatePtr prop_template(World& world, const std::string& kind) {
    if (kind == "barrier") return barrier_template();
    if (kind == "pole") return pole_template();
    if (kind == "horn") return horn_trigger_template(AudioSystem::of(world).clip("CarHorn", 1.0));
    if (kind == "torque") return torque_zone_template();
    if (kind == "fail") return fail_object_template();
    world.log().error("levels: no prop of the kind \"" + kind + "\"");
    return nullptr;
}

// One instance serves all levels, so arrows and route lines of every level share these three
// materials.
struct LevelLooks {
    MaterialPtr first_arrow = material("StartArrow", Color::rgba8(255, 196, 40));
    MaterialPtr second_arrow = material("EndArrow", Color::rgba8(60, 210, 90));
    MaterialPtr route = route_line_material();
};

// Builds level i as one or two legs. With a pickup, the first leg leads to the trailer and the
// second to the finish; without one, the first leg goes straight to the finish and the second is
// empty. Entries are added for the second leg in either case, so the manager's lists keep the same
// length.
void build_level(World& world, GameManager& manager, std::size_t i, const GameplayContent& c,
                 const LevelLooks& looks, Object& levels, Object& spawns) {
    const LevelSpec& spec = c.levels[i];
    const LevelGeometry& g = c.geometry[i];
    // The markers go under `spawns` and not under the level, because the level root is inactive
    // and these positions should not be switched off with it. They must be pushed before the route
    // lines, which take their target from the back of these lists.
    manager.truckPos.emplace_back(&marker(world, indexed("truckPos", i), spawns, g.truck));
    manager.trailerPosition.emplace_back(
        &marker(world, indexed("trailerPosition", i), spawns, g.trailer));
    manager.finishPointPosition.emplace_back(
        &marker(world, indexed("finishPointPosition", i), spawns, g.finish));

    Object& level = world.create_object(indexed("levelData", i), &levels);
    level.set_active(false);
    manager.levelData.emplace_back(&level);
    const auto& first_line = spec.has_pickup() ? g.pickup_line : g.finish_line;
    manager.startArrow.emplace_back(
        &build_arrows(world, indexed("startArrow", i), level, first_line, looks.first_arrow));
    // back() is the marker pushed for this level a few lines up; any push in between would aim the
    // line at the wrong object.
    Object* first_target = spec.has_pickup() ? manager.trailerPosition.back().get()
                                             : manager.finishPointPosition.back().get();
    manager.startPath.emplace_back(&build_route_line(world, indexed("startPath", i), level,
                                                     c.city(), g.first_route, first_target,
                                                     Color::rgba8(255, 196, 40), looks.route));
    // second_line is a reference, so the empty fallback has to be a named object that outlives its
    // use; here it lives to the end of the function.
    const std::vector<Vec3> no_line;
    const auto& second_line = spec.has_pickup() ? g.finish_line : no_line;
    Object& end_arrows =
        build_arrows(world, indexed("endarrow", i), level, second_line, looks.second_arrow);
    end_arrows.set_active(false);
    manager.endarrow.emplace_back(&end_arrows);
    manager.endPath.emplace_back(&build_route_line(
        world, indexed("endPath", i), level, c.city(), g.second_route,
        manager.finishPointPosition.back().get(), Color::rgba8(60, 210, 90), looks.route));

    build_prompts(world, level, c.city(), g.first_route, first_line, spec.spawn_along,
                  DirectionVoType::LetsGetStarted);
    if (spec.has_pickup()) {
        // The second leg starts where the truck stands once coupled: the trailer's place, plus the
        // distance to its kingpin, plus the distance from the hitch to the truck's own origin.
        // With 100, 4 and 2 that would be 106 along the route.
        float start = spec.trailer_along + kTrailerKingpinAhead + kTruckHitchBehind;
        build_prompts(world, level, c.city(), g.second_route, g.finish_line, start,
                      DirectionVoType::DriveSafe);
    }
    for (const PropSpec& prop : spec.props) {
        place(world, level, prop_template(world, prop.kind), prop_placement(c.city(), g, prop));
    }
}

// ---- cutscenes -------------------------------------------------------------------------------

Camera& add_cutscene_camera(World& world, Object& parent, const char* name) {
    Object& o = world.create_object(name, &parent);
    auto& camera = o.add_component<Camera>();
    camera.set_far_clip(300);
    camera.set_depth(5);
    return camera;
}

// Characters standing by: an animator whose trigger starts the gesture, picked by a selector.
template <typename Selector>
void add_character(World& world, Object& parent, const char* name, Vec3 at, AnimationType gesture) {
    // Works for any Selector that has animationType and animator fields; the template lets people
    // and animals use different selectors with the same setup.
    Object& o = world.create_object(name, &parent);
    o.transform().set_position(at);
    auto& look = o.add_component<MeshRenderer>();
    look.set_model("pedestrian", {{0, 0.9f, 0}, {0.3f, 0.9f, 0.2f}});
    auto clip = std::make_shared<AnimationClip>(animation_trigger(gesture), AnimationWrap::Loop);
    // Turns by 25 degrees and back within 1.2 seconds. The last key equals the first, so the loop
    // restarts without a jump.
    clip->add_euler("", {{0, {0, 0, 0}}, {0.6f, {0, 25, 0}, Ease::InOutSine}, {1.2f, {0, 0, 0}}});
    auto& animator = o.add_component<Animator>();
    animator.add_state("Idle", nullptr);
    animator.add_state(animation_trigger(gesture), clip);
    // The trigger and the state it leads to have the same name, so a selector needs only the
    // animation type to start the gesture.
    animator.add_transition(animation_trigger(gesture), animation_trigger(gesture));
    auto& selector = o.add_component<Selector>();
    selector.animationType = gesture;
    selector.animator = &animator;
}

// Moves and turns the camera with the same easing, so both finish together. The look points fix
// the direction at the two ends only; between them the rotation is blended. Each must differ from
// its camera position, since a zero vector has no direction.
ClipPtr camera_flight(Vec3 from, Vec3 to, Vec3 look_from, Vec3 look_to, float duration) {
    auto clip = std::make_shared<AnimationClip>("CameraFlight");
    clip->add_position("", {{0, from}, {duration, to, Ease::InOutSine}});
    clip->add_rotation(
        "", {{0, Quat::look_rotation((look_from - from).normalized())},
             {duration, Quat::look_rotation((look_to - to).normalized()), Ease::InOutSine}});
    return clip;
}

// Gathers the opening scene of one level under a single inactive root: sky and timing, skip
// button, truck, camera and bystanders. The Delay set on the handler is read again by the clips
// below, so it must be assigned first.
void build_start_cutscene(World& world, GameManager& manager, std::size_t i,
                          const GameplayContent& c, Object& root, Object& canvas) {
    const LevelSpec& spec = c.levels[i];
    const LevelGeometry& g = c.geometry[i];
    Object& scene = world.create_object(indexed("StartCutScenes", i), &root);
    scene.set_active(false);
    auto& handler = scene.add_component<StartCutSceneHandler>();
    handler.Delay = spec.start_cutscene.delay;
    handler.skyStateObject = spec.start_cutscene.night ? SkyState::Night : SkyState::Day;
    handler.vehicleInsstart = spec.start_cutscene.vehicleInsstart;
    handler.GamePlayDataHolderObject = c.data;
    if (spec.start_cutscene.skip) {
        Object& skip_canvas = make_canvas(world, "CutSceneCanvas", 5);
        // Parented to the scene so that the skip button appears and disappears with its cutscene.
        skip_canvas.transform().set_parent(&scene.transform(), false);
        handler.SkipButton = &build_skip_button(world, skip_canvas);
    }
    // The truck model rolls up the lane towards the spawn while the camera sweeps down.
    Vec3 forward = g.truck.rotation * Vec3::forward();
    Object& mount = world.create_object("CutSceneTruck", &scene);
    auto& model = mount.add_component<PlayerTruckInstantiateInCS>();
    model.GamePlayDataHolderObject = c.data;
    model.target = &mount;
    auto drive_in = std::make_shared<AnimationClip>("DriveIn");
    // With vehicleInsstart the model halts 14 units short of the spawn point, otherwise on it. The
    // clip starts 40 behind the halt, which in the first case is 54 behind the spawn.
    Vec3 stop = g.truck.position - forward * (spec.start_cutscene.vehicleInsstart ? 14.0f : 0.0f);
    drive_in->add_position("", {{0, stop - forward * 40.0f}, {handler.Delay, stop, Ease::OutSine}});
    // A single key holds the heading for the whole clip; without it the mount would keep the
    // rotation it was created with.
    drive_in->add_rotation("", {{0, g.truck.rotation}});
    auto& timeline = scene.add_component<CutsceneTimeline>();
    timeline.add_object_track(mount, drive_in);
    Camera& camera = add_cutscene_camera(world, scene, "CutSceneCamera");
    Vec3 side = g.truck.rotation * Vec3::right();
    Vec3 high = g.truck.position + side * 30.0f + Vec3{0, 28, 0} - forward * 20.0f;
    Vec3 low = g.truck.position + side * 8.0f + Vec3{0, 3, 0} + forward * 10.0f;
    // The camera lands slightly after the truck and the track outlasts both. With a Delay of 6 the
    // truck stops at 6, the camera at 6.2 and the track ends at 7, so the view does not drop out
    // just as the handler's delay runs out.
    timeline.add_camera_track(
        camera.object(),
        camera_flight(high, low, stop - forward * 30.0f, stop, handler.Delay + 0.2f), 0,
        handler.Delay + 1.0f);
    Vec3 kerb = g.truck.position + side * 7.5f;
    // Odd levels show a phone call and even ones, including level 0, a walking chat, so
    // neighbouring levels do not open alike.
    add_character<CutSceneAIAnimationSelector>(
        world, scene, "CutSceneAI", kerb + forward * 6.0f,
        i % 2 ? AnimationType::TalkOnPhone : AnimationType::WalkAndTalk);
    add_character<CutSceneAIAnimationSelector>(world, scene, "CutSceneAI", kerb + forward * 9.0f,
                                               AnimationType::Argument);
    world.create_object("AnimShifter", &scene).add_component<CutScenesAnimShifter>();
    manager.StartCutScenes.emplace_back(&scene);
    (void)canvas;
}

// Stages the closing scene around the finish placement. The camera swings from in front of it to
// behind, with the finish point as its target at both ends.
void build_end_cutscene(World& world, GameManager& manager, std::size_t i, const GameplayContent& c,
                        Object& root) {
    const LevelSpec& spec = c.levels[i];
    const LevelGeometry& g = c.geometry[i];
    Object& scene = world.create_object(indexed("EndCutScenes", i), &root);
    scene.set_active(false);
    // The handler removes only its own object when the results come up, so the cutscene's last
    // shot stays behind the results panel.
    world.create_object("EndCutSceneDirector", &scene).add_component<EndCutSceneHandler>().Delay =
        spec.end_cutscene.delay;
    Vec3 forward = g.finish.rotation * Vec3::forward();
    Vec3 side = g.finish.rotation * Vec3::right();
    // Without this flag no truck model is made, and only the camera and the onlookers are set up.
    if (spec.end_cutscene.shows_own_truck) {
        Object& mount = world.create_object("CutSceneTruck", &scene);
        mount.transform().set_position(g.finish.position);
        mount.transform().set_rotation(g.finish.rotation);
        auto& model = mount.add_component<PlayerTruckInstantiateInCS>();
        model.GamePlayDataHolderObject = c.data;
        model.target = &mount;
    }
    Camera& camera = add_cutscene_camera(world, scene, "EndCutSceneCamera");
    auto& timeline = scene.add_component<CutsceneTimeline>();
    Vec3 from = g.finish.position + forward * 16.0f + side * 6.0f + Vec3{0, 4, 0};
    Vec3 to = g.finish.position - forward * 6.0f + side * 14.0f + Vec3{0, 7, 0};
    // The track runs one second longer than the handler's delay, so the shot is still held when
    // the results are due.
    timeline.add_camera_track(
        camera.object(),
        camera_flight(from, to, g.finish.position, g.finish.position, spec.end_cutscene.delay), 0,
        spec.end_cutscene.delay + 1.0f);
    Vec3 kerb = g.finish.position + side * 7.0f;
    add_character<CutSceneAIAnimationSelector>(world, scene, "CutSceneAI", kerb,
                                               AnimationType::Cheer);
    add_character<CutSceneAIAnimationSelector>(world, scene, "CutSceneAI", kerb + forward * 3.0f,
                                               AnimationType::StandingClap);
    add_character<AnimalAnimationSelector>(world, scene, "Animal", kerb - forward * 2.0f,
                                           AnimationType::Idle);
    manager.EndCutScenes.emplace_back(&scene);
}

// ---- panels ----------------------------------------------------------------------------------

// A black flash over the jump to the trailer; it clears itself.
Object& build_fade_image(World& world, Object& canvas) {
    Image& image = make_image(world, "fadeImg", canvas, {0, 0}, {1920, 1080}, Color::black());
    Object& o = image.object();
    // Stretching replaces the fixed size given above, so the black covers the parent at any screen
    // shape.
    o.get_component<RectTransform>()->stretch();
    auto& clear = o.add_component<CutsceneTimeline>();
    clear.add_activation(1.0f, o, false);
    o.set_active(false);
    return o;
}

// ---- driving -------------------------------------------------------------------------------

// The objects used only while driving: the driving camera (with the attach cutscene's camera
// mover and the engine-start shake on its camera), the HUD on a canvas of its own, the
// vehicle package's on-screen controls and the dashboard camera switch.
Object& build_driving(World& world, GameManager& manager, UiManager& ui, const GameplayContent& c) {
    Object& gameplay = world.create_object("GameplayData");
    const ObjectTemplate rig_template = vehicle_camera_template("DrivingCamera");
    Object& rig = world.instantiate(rig_template, &gameplay);
    auto* follow = rig.get_component<VehicleCamera>();
    manager.DrivingCamera = follow;
    // The camera sits two levels down in the rig, and this path depends on how
    // vehicle_camera_template arranges its children. Changing that hierarchy breaks the shakes,
    // the attach cutscene and the dashboard switch, which all use this object.
    Object& camera = rig.child(0).child(0);
    add_attach_cutscene_camera(camera);
    camera.add_component<CameraShaker>();
    // Added disabled and waiting; the manager gets the object that carries it, not the component.
    camera.add_component<CameraShake>().set_enabled(false);
    manager.camshake = &camera;
    Object& canvas = make_canvas(world, "DrivingCanvas", -1);
    canvas.transform().set_parent(&gameplay.transform(), false);
    // The HUD is moved from the UI's tree to the driving canvas, so it goes on and off with the
    // driving objects. If the UI has no such canvas this step is skipped, and the pedals and
    // steering are still built.
    if (Object* hud = ui.GamePlayCanvas.get()) {
        hud->transform().set_parent(&canvas.transform(), false);
        CustomGamePlayCanvas& controls = build_gameplay_hud(world, *hud, c.data);
        // The big engine-start button also shakes the view.
        if (Button* start = controls.enginebtnStart.get()) {
            start->on_click.add(&manager, &GameManager::EngineStartbtnAndsound);
        }
    }
    manager.VehicleControlsCanvas = &build_vehicle_controls_canvas(world, canvas);
    build_dash_camera_controller(world, camera.get_component<Camera>())
        .object()
        .transform()
        .set_parent(&gameplay.transform(), false);
    world.create_object("VehicleSceneManager", &gameplay).add_component<VehicleSceneManager>();
    // Off until the start cutscene hands over, so that the HUD first wakes as driving begins
    // and its instruction is on screen for the whole of its time.
    gameplay.set_active(false);
    return gameplay;
}

// ---- weather ---------------------------------------------------------------------------------

// Rain and snow fall in a box that rides with the driving camera, from the road to well above
// the view and mostly ahead of it, where the player looks. Drops start all through the box, so
// the air around the camera is full soon after the weather sets in.
Object& build_precipitation(World& world, const char* name, Object& parent, bool snow) {
    Object& o = world.create_object(name, &parent);
    auto& p = o.add_component<ParticleSystem>();
    if (snow) {
        o.transform().set_local_position({0, 5, 12});
        p.set_shape(ParticleShape::SoftDot);
        // The limit equals the number alive at full flow: 800 a second for 5 seconds is 4000, and
        // for rain 2500 times 1.2 is 3000. Raising a rate or lifetime without the limit would only
        // thin out the emission.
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
        // Centred on the offset above, the rain box spans 2 behind the camera to 30 ahead and 6
        // below to 14 above. A drop falls 18 times 1.2, or 21.6, so it crosses the full height of
        // 20 before it ends.
        p.set_emitter_size({32, 20, 32});
        p.set_start_color({0.78f, 0.82f, 0.9f, 0.55f});
    }
    o.set_active(false);
    return o;
}

// Street lamps on both kerbs of every street, staggered: one a quarter of the way along each
// block on one side, one three quarters along on the other, each facing the road.
std::vector<Ref<Light>> build_street_lamps(World& world, Object& env, const CityLayout& city,
                                           const TemplatePtr& lamp) {
    Object& lamps = world.create_object("StreetLamps", &env);
    std::vector<Ref<Light>> lights;
    const CitySettings& s = city.settings();
    // Half a road plus 0.5 sets the post just beyond the asphalt: for a road 12 wide, 6.5 from the
    // centre line.
    const float kerb = s.road / 2 + 0.5f;
    auto put = [&](Vec3 at, Vec3 facing) {
        Object& o = world.instantiate(*lamp, at, Quat::look_rotation(facing), &lamps);
        // A template without a "Lamp" child still places its post but adds no light to the list
        // that the weather switches.
        if (auto* light = o.find_descendant("Lamp"))
            lights.emplace_back(light->get_component<Light>());
    };
    auto along_block = [&](Crossing from, Crossing to) {
        const Vec3 a = city.crossing(from), b = city.crossing(to);
        // `side` is `along` turned a quarter to the right: heading +z it is +x. The first lamp
        // stands on the opposite side and faces along `side`, the second stands on it and faces
        // back, so both look at the road.
        const Vec3 along = (b - a).normalized(), side{along.z, 0, -along.x};
        put(lerp(a, b, 0.25f) - side * kerb, side);
        put(lerp(a, b, 0.75f) + side * kerb, side * -1.0f);
    };
    // Each stretch between neighbouring crossings is visited once and gets two lamps. A city of 2
    // columns and 3 rows has 3 times 3 plus 4 times 2, or 17 stretches, and so 34 lamps.
    for (int col = 0; col <= s.cols; ++col)
        for (int row = 0; row < s.rows; ++row) along_block({col, row}, {col, row + 1});
    for (int row = 0; row <= s.rows; ++row)
        for (int col = 0; col < s.cols; ++col) along_block({col, row}, {col + 1, row});
    return lights;
}

// How the city is lit under each sky the game shows: a dim blue moon, lit lamps and dark fog
// at night; an overcast light, grey fog and a wet road in the rain; a white haze and white
// pavements under snow. The fog takes the colour of each sky's horizon.
void build_city_lighting(World& world, Object& env, const CityLooks& city_looks,
                         const GameManager& manager, const GameplayContent& c) {
    // Looks are registered under the sky material they belong to, so the manager's skies must
    // already be set. The sun and lamps go under the environment root and are switched with it.
    Object& sun_object = world.create_object("Sun", &env);
    sun_object.transform().set_euler_angles({50, 30, 0});
    Light& sun = sun_object.add_component<Light>();
    sun.set_intensity(1.1f);
    auto& lighting = env.add_component<WeatherLighting>();
    lighting.sun = &sun;
    lighting.lamps = build_street_lamps(world, env, c.city(), street_lamp_template());

    SkyLook night;
    night.sun_intensity = 0.22f;
    night.sun_color = {0.55f, 0.65f, 1.0f, 1};
    night.sun_shadows = LightShadows::None;
    night.fog = true;
    night.fog_color = {0.05f, 0.07f, 0.14f, 1};
    night.fog_density = 0.006f;
    night.street_lamps = true;
    // The manager's night sky and the one in the data record are separate materials with equal
    // colours, so the look is registered for each. With only one, the other sky would have no
    // night look.
    lighting.set_look(manager.nightsky, night);
    lighting.set_look(c.data->NightSkyBox, night);

    SkyLook rain;
    rain.sun_intensity = 0.5f;
    rain.sun_color = {0.78f, 0.82f, 0.88f, 1};
    rain.sun_shadows = LightShadows::None;
    rain.fog = true;
    rain.fog_color = {0.42f, 0.45f, 0.48f, 1};
    rain.fog_density = 0.009f;
    // The entries name the very materials the ground is drawn with; fresh ones of the same name
    // would leave the streets unchanged.
    rain.surfaces = {{city_looks.asphalt, Color::rgba8(36, 38, 42), {0.35f, 0.37f, 0.4f, 1}},
                     {city_looks.sidewalk, Color::rgba8(112, 114, 114), {0.12f, 0.12f, 0.13f, 1}}};
    lighting.set_look(manager.rainsky, rain);

    SkyLook snow;
    snow.sun_intensity = 0.8f;
    snow.sun_color = {0.92f, 0.95f, 1.0f, 1};
    snow.sun_shadows = LightShadows::None;
    snow.fog = true;
    snow.fog_color = {0.84f, 0.86f, 0.89f, 1};
    snow.fog_density = 0.011f;
    snow.surfaces = {{city_looks.sidewalk, Color::rgba8(236, 240, 245)},
                     {city_looks.asphalt, Color::rgba8(112, 116, 124), {0.08f, 0.08f, 0.09f, 1}},
                     {city_looks.road_paint, Color::rgba8(200, 204, 210)}};
    lighting.set_look(manager.snowsky, snow);
}

// The legs the autopilot follows, with the crossings each drives through.
AutopilotRoute autopilot_route(const CityLayout& city, const LevelGeometry& g) {
    // Leaves out the first and last crossing of a route: four crossings give the middle two, and
    // two or fewer give none. Writing k + 1 < size() instead of subtracting keeps an empty route
    // from wrapping around to a huge bound.
    auto inner_crossings = [&](const std::vector<Crossing>& route) {
        std::vector<Vec3> centres;
        for (std::size_t k = 1; k + 1 < route.size(); ++k)
            centres.push_back(city.crossing(route[k]));
        return centres;
    };
    const bool pickup = !g.second_route.empty();
    // A level without a pickup has its only route in first_route, but that route leads to the
    // finish, so its crossings go into the second slot, next to finish_line, and the first stays
    // empty.
    return {
        g.pickup_line, g.finish_line, pickup ? inner_crossings(g.first_route) : std::vector<Vec3>{},
        inner_crossings(pickup ? g.second_route : g.first_route), pickup ? kMergeRun + 2 : 0.0f};
}

}  // namespace

// ---- the scene -------------------------------------------------------------------------------

const GameplayContent& gameplay_content(World& world) {
    // The first call reads the data and later calls return the same record. A failed read is kept
    // as well, so the files are not tried again in this world.
    if (auto* holder = world.system<GameplayContentHolder>()) return holder->content;
    auto& holder = world.add_system<GameplayContentHolder>();
    holder.content = read_content(world);
    return holder.content;
}

std::shared_ptr<GamePlayDataHolder> gameplay_data(World& world) {
    return gameplay_content(world).data;
}

// Builds everything under a new GameManager and fills its links as it goes. The order of calls
// matters, since later steps read what earlier ones stored in the manager.
void build_gameplay_scene(World& world) {
    const GameplayContent& c = gameplay_content(world);
    Object& manager_object = world.create_object("GameManager");
    auto& manager = manager_object.add_component<GameManager>();
    manager.gameplayDataHolderObject = c.data;
    // Set before build_city_lighting, which uses these pointers as keys; replacing a sky
    // afterwards would detach it from its look.
    manager.nightsky = material("NightSky", Color::rgba8(12, 16, 36));
    manager.rainsky = material("RainSky", Color::rgba8(96, 104, 116));
    manager.snowsky = material("SnowSky", Color::rgba8(200, 206, 214));
    manager.daysky = c.data->DaySkyBox;
    // The render settings outlive scenes: start from the day look whatever came before.
    RenderSettings& render = RenderSettings::of(world);
    render = RenderSettings{};
    render.skybox = c.data->DaySkyBox;

    UiManager& ui = build_gameplay_ui(world);
    // The fail panel and the fade image become siblings of the pause panel. If that panel has no
    // parent, the UI's own object takes its place.
    Object& canvas = ui.PausePanel->parent() ? *ui.PausePanel->parent() : ui.object();
    build_pause_panel(world, *ui.PausePanel);
    build_complete_panel(world, *ui.CompletePanel);
    manager.levelfailObj = &build_level_fail_panel(world, canvas);
    manager.fadeImg = &build_fade_image(world, canvas);

    // One set of ground materials goes to both the environment and the lighting, which is how a
    // change of weather reaches the surfaces already drawn.
    const CityLooks city_looks;
    manager.EnvironmentObject = &build_environment(world, c, city_looks);
    build_city_lighting(world, *manager.EnvironmentObject, city_looks, manager, c);
    Object& gameplay = build_driving(world, manager, ui, c);
    manager.GameplayData = &gameplay;
    // Parented to the driving camera so that the weather follows it. DrivingCameraObject is
    // dereferenced, so this has to come after build_driving.
    manager.rainy = &build_precipitation(world, "rainy", *manager.DrivingCameraObject(), false);
    manager.snowy = &build_precipitation(world, "snowy", *manager.DrivingCameraObject(), true);

    build_traffic(world, manager, c.city());
    Object& levels = world.create_object("Levels");
    Object& spawns = world.create_object("SpawnPoints");
    Object& cutscenes = world.create_object("CutScenes");
    const LevelLooks looks;
    // All three builders run for every level and in the same order, which keeps index i pointing
    // at the same level in each of the manager's lists.
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        build_level(world, manager, i, c, looks, levels, spawns);
        build_start_cutscene(world, manager, i, c, cutscenes, canvas);
        build_end_cutscene(world, manager, i, c, cutscenes);
    }
    auto& pilot = world.create_object("Autopilot").add_component<Autopilot>();
    // Streets meet at crossings as squares one road wide, so half a road is the distance from a
    // crossing's centre to its edge.
    pilot.junctionHalfSize = c.city_settings.road / 2;
    // One route per level in level order, matching the manager's lists.
    for (const LevelGeometry& g : c.geometry) pilot.routes.push_back(autopilot_route(c.city(), g));
    install_autopilot_hooks(world);
}

}  // namespace tg::content
