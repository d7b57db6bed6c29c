/*
 * Reads the list of trucks from JSON and makes the templates that build the player's trucks, the
 * cutscene trucks and the level trailers. A TruckData carries the values from the file into a
 * template, which holds its own copy, so the list need not outlive it. Building starts from a base
 * truck or trailer template, then finds its parts by name or component and adjusts them; the
 * cutscene truck is instead put together from plain renderers. The couplings rest on the hitch
 * dimensions in levels.h, which the level geometry uses too.
 */
#include "content/data/trucks.h"
#include "platform/data_dir.h"

#include <nlohmann/json.hpp>

#include "content/data/content_json.h"
#include "content/data/levels.h"
#include "content/gameplay/cab_content.h"
#include "content/gameplay/car_lamps.h"
#include "content/gameplay/level_props.h"
#include "level/cutscenes.h"
#include "level/game_manager.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tg::content {

namespace {

using nlohmann::json;

constexpr Vec3 kCabSeat{-0.55f, 2.45f, 1.9f};
constexpr Vec3 kCameraDestination{5.5f, 4.0f, -7.5f};  // the attach cutscene's view of the hitch
constexpr float kShutterHeight = 0.1f;

constexpr std::size_t kMaxTrucks = 100;
constexpr int kMaxPrice = 1000000000;       // coins
constexpr float kMaxCameraDistance = 1000;  // metres
constexpr std::size_t kMaxPerLevelValues = 100;

// Each bare element is wrapped in a small object under the list's key, so that bounded_float can
// check it and name that key in its error. The order of the list is kept, and an empty list is
// accepted.
std::vector<float> read_distances(const json& j, const char* key) {
    std::vector<float> values;
    const json& list = bounded_array(j, key, kMaxPerLevelValues);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json entry = {{key, list[i]}};
        values.push_back(bounded_float(entry, key, 0, kMaxCameraDistance));
    }
    return values;
}

// What the garage shows of a truck: four stat bars between 0 and 1 and its thumbnail. Both are
// optional; a truck without them shows middling bars and the garage's thumbnail for its index.
void read_garage_fields(const json& j, TruckData& t) {
    if (j.contains("thumbnail")) t.thumbnail = j.at("thumbnail").get<std::string>();
    if (!j.contains("stats")) return;
    const auto& stats = j.at("stats");
    // The pairs hold pointers to the fields, so writing through them fills `t`. Once "stats" is
    // present, all four keys are required, because at() throws for a missing one.
    for (auto [key, field] : {std::pair{"speed", &t.speed}, std::pair{"brake", &t.brake},
                              std::pair{"power", &t.power}, std::pair{"handling", &t.handling}}) {
        *field = stats.at(key).get<float>();
        if (!(*field >= 0 && *field <= 1))
            throw std::runtime_error(t.name + ": the stat \"" + key + "\" lies outside 0 to 1");
    }
}

TruckData read_truck(const json& j) {
    TruckData t;
    // The name is read first because the error messages below begin with it.
    t.name = j.at("name").get<std::string>();
    const auto& c = j.at("color");
    if (!c.is_array() || c.size() != 3) throw std::runtime_error(t.name + ": a color is [r, g, b]");
    try {
        t.price = bounded_int(j, "price", 0, kMaxPrice);
        t.color = Color::rgba8(bounded_int_value(c[0], "a color's red", 0, 255),
                               bounded_int_value(c[1], "a color's green", 0, 255),
                               bounded_int_value(c[2], "a color's blue", 0, 255));
        t.distanceTruck = bounded_float(j, "distanceTruck", 0, kMaxCameraDistance);
        t.heightTruck = bounded_float(j, "heightTruck", 0, kMaxCameraDistance);
        t.leveltrailerdistance = read_distances(j, "leveltrailerdistance");
        t.leveltrailerheight = read_distances(j, "leveltrailerheight");
    } catch (const std::runtime_error& e) {
        // The bounded helpers name only the key, so the truck's name is put in front to show which
        // entry of the list is wrong.
        throw std::runtime_error(t.name + ": " + e.what());
    }
    t.dashboard_texture = j.at("dashboardTexture").get<std::string>();
    read_garage_fields(j, t);
    return t;
}

// Callers' build functions run after the call that made them has returned, so they must capture
// what they need by value.
TemplatePtr make_template(std::string name, std::function<void(Object&)> build) {
    return std::make_shared<const ObjectTemplate>(
        ObjectTemplate{std::move(name), std::move(build)});
}

void paint(Object& root, Color color) {
    Object* body = root.find_descendant("Body");
    auto* look = body ? body->get_component<MeshRenderer>() : nullptr;
    if (!look) return;
    // A new material is set instead of recolouring the present one, which other objects may share.
    // Only the name is carried over; settings other than the colour start from the Material
    // defaults. Without a "Body" that has a renderer nothing happens.
    auto fresh = std::make_shared<Material>(look->material() ? look->material()->name : "Paint");
    fresh->color = color;
    look->set_material(fresh);
}

// Each truck and trailer draws with a model of its own (data/models/truck3.glb, ...).
void use_model(Object& root, const std::string& model) {
    Object* body = root.find_descendant("Body");
    auto* look = body ? body->get_component<MeshRenderer>() : nullptr;
    if (look) look->set_model(model, look->local_bounds());
}

Color trailer_color(TrailerKind kind) {
    switch (kind) {
        case TrailerKind::ForTruck0:
            return Color::rgba8(226, 226, 232);
        case TrailerKind::ForTruck1:
            return Color::rgba8(178, 186, 196);
        case TrailerKind::ForOthers:
            return Color::rgba8(210, 120, 40);
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return Color::white();
}

const char* trailer_name(TrailerKind kind) {
    switch (kind) {
        case TrailerKind::ForTruck0:
            return "trailertruck0";
        case TrailerKind::ForTruck1:
            return "trailertruck1";
        case TrailerKind::ForOthers:
            return "Trailer";
    }
    return "Trailer";
}

// The built-in trailer of the level whose truck brings its own: hitched behind the truck and
// coupled as soon as both have bodies.
Object& add_built_in_trailer(Object& truck, VehicleController& controller) {
    World& world = truck.world();
    Object& trailer = world.create_object("trailerinside", &truck);
    trailer_template("trailerinside").build(trailer);
    // The trailer's centre goes 1.6 + 3.8 = 5.4 metres behind the truck's, which puts its kingpin
    // on the fifth wheel.
    trailer.transform().set_local_position({0, 0, -(kTruckHitchBehind + kTrailerKingpinAhead)});
    paint(trailer, Color::rgba8(70, 110, 170));
    add_trailer_lamps(trailer, TrailerBody::BoxVan);
    trailer.get_component<TrailerController>()->attach_on_start = controller;
    // This trailer is coupled through attach_on_start, so the attach points that came with its
    // template are switched off.
    if (Object* point = trailer.find_descendant("AttachPoint")) {
        for (TrailerAttachPoint* own : point->get_components<TrailerAttachPoint>()) {
            own->set_enabled(false);
        }
    }
    add_objects_in_children(trailer, {true, nullptr, nullptr, nullptr, nullptr, nullptr});
    trailer.set_active(false);
    return trailer;
}

// Copies the truck's camera values into a component and adds two viewpoints, mirrored to the left
// and right behind the truck. They are children of the truck and so move with it.
void add_camera_distances(Object& truck, const TruckData& data) {
    auto& distances = truck.add_component<CamDistanceCustom>();
    distances.distanceTruck = data.distanceTruck;
    distances.heightTruck = data.heightTruck;
    distances.leveltrailerdistance = data.leveltrailerdistance;
    distances.leveltrailerheight = data.leveltrailerheight;
    World& world = truck.world();
    Object& left = world.create_object("backCamleft", &truck);
    left.transform().set_local_position({-6, 3, -8});
    Object& right = world.create_object("backCamright", &truck);
    right.transform().set_local_position({6, 3, -8});
    distances.backCamleft = left;
    distances.backCamright = right;
}

// The package's head lamp, put just ahead of the grille, aimed a little down the road and
// wide and bright enough to light the street ahead of the truck at night.
void aim_head_lamps(Object& truck, VehicleController& controller) {
    // The intensities are set before the search for the lamp, so they apply even when the truck
    // has no "HeadLamps" light. Entry 0 is left as it was.
    controller.head_lamp_intensity[1] = 3;
    controller.head_lamp_intensity[2] = 5;
    Object* lamps = truck.find_descendant("HeadLamps");
    Light* lamp = lamps ? lamps->get_component<Light>() : nullptr;
    if (!lamp) return;
    lamps->transform().set_local_position({0, 1.3f, 3.15f});
    // Tilted 3 degrees, the middle of the beam drops the lamp's height of 1.3 metres in about 25
    // metres.
    lamps->transform().set_local_euler_angles({3, 0, 0});
    lamp->set_color({1.0f, 0.95f, 0.86f, 1});
    lamp->set_range(80);
    lamp->set_spot_angle(50);
}

Object& add_viewpoint(Object& truck) {
    Object& view = truck.world().create_object("CameraDestination", &truck);
    view.transform().set_local_position(kCameraDestination);
    Vec3 hitch{0, 1.2f, -kTruckHitchBehind};
    // Both points are in the truck's own space, so the direction between them is a local rotation:
    // from the viewpoint to the hitch it is (-5.5, -2.8, 5.9) before it is normalized.
    view.transform().set_local_rotation(
        Quat::look_rotation((hitch - kCameraDestination).normalized()));
    return view;
}

}  // namespace

TrucksResult parse_trucks(std::string_view json_text) {
    TrucksResult result;
    try {
        json j = json::parse(json_text);
        for (const auto& t : bounded_array(j, "trucks", kMaxTrucks)) {
            result.trucks.push_back(read_truck(t));
        }
    } catch (const std::exception& e) {
        return {{}, std::string("trucks: ") + e.what()};
    }
    // An empty list is an error, so a result without an error holds at least one truck.
    if (result.trucks.empty()) return {{}, "trucks: the file lists no truck"};
    return result;
}

TrucksResult load_trucks(const std::filesystem::path& file) {
    std::string error;
    const auto text = read_content_file(file, error);
    if (!text) return {{}, "trucks: " + error};
    TrucksResult result = parse_trucks(*text);
    if (!result.error.empty()) result.error += " (" + file.string() + ")";
    return result;
}

std::filesystem::path default_trucks_path() {
    return tg::data_dir() / "trucks.json";
}

TemplatePtr player_truck_template(const TruckData& truck, int index) {
    std::string name = "PlayerTrucks[" + std::to_string(index) + "]";
    return make_template(name, [truck, name, index](Object& root) {
        // The base template comes first because the steps after it look up the body, the
        // controller and the lamps it is expected to bring; the controller is used without a null
        // check. Painting and the model come before the built-in trailer is added, since that
        // trailer is painted through a "Body" too and the search by name should meet the truck's.
        truck_template(name).build(root);
        paint(root, truck.color);
        // Six models are shared in turn: index 5 draws with truck5, and index 6 starts again with
        // truck0.
        use_model(root, "truck" + std::to_string(index % 6));
        auto& controller = *root.get_component<VehicleController>();
        aim_head_lamps(root, controller);
        add_truck_lamps(root, controller);
        add_camera_distances(root, truck);
        root.add_component<TrailerObj>().trailerinside = add_built_in_trailer(root, controller);
        add_truck_cab(root, kCabSeat);
        add_objects_in_children(root,
                                {false, &add_viewpoint(root), nullptr, nullptr, nullptr, nullptr});
        // Switched off only after everything is in place; whoever uses the truck has to activate
        // it.
        root.set_active(false);
    });
}

// A truck for show: a body with a model, six wheels and the component that is given the wheels,
// without a vehicle controller. Unlike the player's truck it is left active.
TemplatePtr cutscene_truck_template(const TruckData& truck, int index) {
    std::string name = "CutSceneTrucks[" + std::to_string(index) + "]";
    return make_template(name, [truck, index](Object& root) {
        World& world = root.world();
        Object& body = world.create_object("Body", &root);
        auto& look = body.add_component<MeshRenderer>();
        look.set_model("truck" + std::to_string(index % 6),
                       Bounds::from_min_max({-1.3f, 0, -3.6f}, {1.3f, 3.2f, 3.4f}));
        auto paint_material = std::make_shared<Material>("CutSceneTruckPaint");
        paint_material->color = truck.color;
        look.set_material(paint_material);
        auto& tyres = root.add_component<TyreRotationForCS>();
        auto rubber = std::make_shared<Material>("Tyre");
        rubber->color = {0.08f, 0.08f, 0.08f, 1};
        // One pair of wheels in front and two pairs behind. The height of 0.52 is half the tyre's
        // scale of 1.04, so a cylinder one unit across just reaches the root's level.
        const Vec3 wheels[] = {{-1.05f, 0.52f, 2.2f}, {1.05f, 0.52f, 2.2f}, {-1, 0.52f, -1},
                               {1, 0.52f, -1},        {-1, 0.52f, -2.3f},   {1, 0.52f, -2.3f}};
        for (Vec3 at : wheels) {
            Object& wheel = world.create_object("Wheel", &root);
            wheel.transform().set_local_position(at);
            Object& tyre = world.create_object("Tyre", &wheel);
            // The quarter turn lays the upright cylinder on its side, with its axis across the
            // truck. It is made on the inner object, so the outer wheel listed in RotationObject
            // keeps a frame without this tilt.
            tyre.transform().set_local_euler_angles({0, 0, 90});
            tyre.transform().set_local_scale({1.04f, 0.2f, 1.04f});
            auto& r = tyre.add_component<MeshRenderer>();
            r.set_primitive(PrimitiveKind::Cylinder);
            r.set_material(rubber);
            tyres.RotationObject.emplace_back(&wheel);
        }
    });
}

TemplatePtr level_trailer_template(TrailerKind kind) {
    return make_template(trailer_name(kind), [kind](Object& root) {
        trailer_template(trailer_name(kind)).build(root);
        paint(root, trailer_color(kind));
        // The number of the enum value is part of the model's name, so reordering TrailerKind
        // would change which model each trailer draws with.
        use_model(root, "trailer" + std::to_string(static_cast<int>(kind)));
        add_trailer_lamps(root, kind == TrailerKind::ForTruck0   ? TrailerBody::BoxVan
                                : kind == TrailerKind::ForTruck1 ? TrailerBody::Tanker
                                                                 : TrailerBody::Flatbed);
        World& world = root.world();
        // The pickup point stands behind the trailer, where the truck arrives; it puts the
        // truck ahead of the trailer with its fifth wheel over the kingpin.
        const float behind = kTrailerRearBehind + kPickupGap;
        // The pickup point stands 5 + 6 = 11 metres behind the trailer's centre, and the truck's
        // place is 11 + 3.8 + 1.6 = 16.4 metres ahead of that point, which is 5.4 ahead of the
        // trailer's centre. This matches the pickup and posauto placements of level_geometry.
        const float ahead = behind + kTrailerKingpinAhead + kTruckHitchBehind;
        // Made a child of the trailer, so its position is relative to the trailer and it goes
        // wherever the trailer is placed.
        Object& pickup = world.instantiate(*pickup_point_template({8, 4, 6}, {0, 0, ahead}),
                                           Vec3{0, 0, -behind}, Quat::identity(), &root);
        CustomTrailerAttachPoint* point = add_game_attach_point(root, true);
        add_raised_part(world, root, {0, kShutterHeight, -kTrailerRearBehind});
        add_objects_in_children(root, {true, nullptr, point, &pickup, nullptr, nullptr});
        root.set_active(false);
    });
}

}  // namespace tg::content
