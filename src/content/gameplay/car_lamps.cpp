/*
 * Puts box-shaped lamp lenses on traffic cars, the player's truck and its trailers. Traffic cars
 * get theirs while the game runs: the weather setting is read once at start, and in dark weather
 * each car still without a lamp group is given one. The truck and trailers carry a hidden group
 * from the moment they are built, which DarkWeatherLamps shows or leaves hidden when it starts.
 * The truck's head lamps and indicators stand apart from this, in a group that is never hidden
 * here and that uses the vehicle controller's own materials.
 */
#include "content/gameplay/car_lamps.h"

#include <vector>

#include "content/shared/materials.h"
#include "platform/prefs.h"

namespace tg::content {

namespace {

// Where the car models (data/models/car0..3.glb) carry their lamps: a pair at each end, in the
// car's own frame, nose towards +Z. The lenses sit just proud of the models' own lamps.
constexpr float kLampX = 0.6f;
constexpr float kHeadY = 0.75f, kTailY = 0.78f;
// One distance serves both ends: fit_lamps puts the head lamps at +2.13 and the tail lamps at
// -2.13.
constexpr float kLampZ = 2.13f;
constexpr Vec3 kLensSize{0.42f, 0.17f, 0.05f};

// Unlit and emissive in the same colour, so the lens shows its full colour however dark the scene
// is.
MaterialPtr glowing(const char* name, Color colour) {
    MaterialPtr m = make_material(name, colour);
    m->unlit = true;
    m->emission_enabled = true;
    m->set_color("_EmissionColor", colour);
    return m;
}

// The player's truck (data/models/truck0..5.glb) and trailers (trailer0..2.glb), in their own
// frames: where the models carry their lamps.
constexpr float kTruckHeadX = 0.92f, kTruckLampY = 1.25f, kTruckFrontZ = 3.0f;
constexpr float kTruckIndicatorX = 1.15f;
// The x is mirrored by the side loops, but z is already negative here, unlike kLampZ, which is
// negated where it is used.
constexpr Vec3 kTruckTail{0.74f, 0.95f, -3.29f};
constexpr Vec3 kTrailerTail{0.81f, 1.0f, -6.06f};
constexpr Vec3 kTruckHeadLens{0.42f, 0.22f, 0.04f};
constexpr Vec3 kIndicatorLens{0.14f, 0.22f, 0.04f};
constexpr Vec3 kTruckTailLens{0.37f, 0.17f, 0.03f};
constexpr Vec3 kMarkerLens{0.05f, 0.09f, 0.16f};  // on a side: thin across, long along
constexpr Vec3 kCornerLens{0.16f, 0.09f, 0.04f};

void add_lens(World& world, Object& lamps, const char* name, Vec3 at, const MaterialPtr& look,
              Vec3 size = kLensSize) {
    Object& o = world.create_object(name, &lamps);
    o.transform().set_local_position(at);
    o.transform().set_local_scale(size);
    auto& lens = o.add_component<MeshRenderer>();
    lens.set_primitive(PrimitiveKind::Box);
    lens.set_material(look);
    lens.set_cast_shadows(false);
    lens.set_visibility_tracked(false);
}

// A lens of a lamp the vehicle switches: dull by day, its own colour glowing when switched on.
MaterialPtr switched(const char* name, const MaterialPtr& controlled, Color colour) {
    // A material from the controller is changed in place, not copied, so the lens follows whatever
    // the controller later does to it. Amber 255, 150, 20 dims to about 191, 112, 15, while the
    // emission keeps the full colour.
    MaterialPtr m = controlled ? controlled : make_material(name, colour);
    m->color = Color{colour.r * 0.75f, colour.g * 0.75f, colour.b * 0.75f, 1};
    m->set_color("_EmissionColor", colour);
    return m;
}

MaterialPtr first_or_null(const std::vector<MaterialPtr>& materials) {
    return materials.empty() ? nullptr : materials.front();
}

// The night lamps' group, hidden until the weather shows it is dark.
Object& night_lamps(Object& vehicle) {
    Object& lamps = vehicle.world().create_object(TrafficCarLamps::kLampsName, &vehicle);
    lamps.set_layer(vehicle.layer());
    // The component sits on the vehicle, not on the group, so hiding the group does not switch off
    // what has to show it.
    vehicle.add_component<DarkWeatherLamps>().lamps = &lamps;
    lamps.set_active(false);
    return lamps;
}

// Looks at direct children only. The group's name is the sole mark that a car has been fitted, so
// renaming it would make late_update add lamps again every frame.
Object* lamps_of(Object& car) {
    for (std::size_t i = 0; i < car.child_count(); ++i)
        if (car.child(i).name() == TrafficCarLamps::kLampsName) return &car.child(i);
    return nullptr;
}

}  // namespace

bool TrafficCarLamps::dark_weather(int weather) {
    return weather == 1 || weather == 2;
}

void TrafficCarLamps::start() {
    // Read once, so a later change of the setting does not reach this component.
    lit = dark_weather(prefs().get_int("SelectedWeather"));
}

void TrafficCarLamps::late_update() {
    if (!lit || !traffic) return;
    // Checked every frame, so that cars which join the list later get lamps too.
    for (TrafficCar* car : traffic->cars())
        if (!lamps_of(car->object())) fit_lamps(car->object());
}

void TrafficCarLamps::fit_lamps(Object& car) {
    // Both materials must be set before this runs; build_car_lamps does so, and all cars share
    // them.
    World::BuildScope scope(world());
    Object& lamps = world().create_object(kLampsName, &car);
    lamps.set_layer(car.layer());
    for (float side : {-1.0f, 1.0f}) {
        add_lens(world(), lamps, "HeadLamp", {side * kLampX, kHeadY, kLampZ}, head_lamp);
        add_lens(world(), lamps, "TailLamp", {side * kLampX, kTailY, -kLampZ}, tail_lamp);
    }
}

void DarkWeatherLamps::start() {
    if (Object* group = lamps.get())
        group->set_active(TrafficCarLamps::dark_weather(prefs().get_int("SelectedWeather")));
}

void add_truck_lamps(Object& truck, VehicleController& controller) {
    World& world = truck.world();
    Object& switched_lamps = world.create_object("SwitchedLamps", &truck);
    switched_lamps.set_layer(truck.layer());
    const MaterialPtr head =
        switched("TruckHeadLamp", first_or_null(controller.head_light_materials),
                 Color::rgba8(255, 248, 224));
    const Color amber = Color::rgba8(255, 150, 20);
    const MaterialPtr left =
        switched("LeftIndicator", first_or_null(controller.left_indicator_materials), amber);
    const MaterialPtr right =
        switched("RightIndicator", first_or_null(controller.right_indicator_materials), amber);
    for (float side : {-1.0f, 1.0f}) {
        add_lens(world, switched_lamps, "HeadLamp", {side * kTruckHeadX, kTruckLampY, kTruckFrontZ},
                 head, kTruckHeadLens);
        // Set back to z 2.985 because the lenses overlap in x (head lamp 0.71 to 1.13, indicator
        // 1.08 to 1.22); on one plane their front faces would flicker.
        add_lens(world, switched_lamps, "Indicator",
                 {side * kTruckIndicatorX, kTruckLampY, kTruckFrontZ - 0.015f},
                 side < 0 ? left : right, kIndicatorLens);
    }
    Object& lamps = night_lamps(truck);
    const MaterialPtr tail = glowing("TruckTailLamp", Color::rgba8(255, 26, 18));
    for (float side : {-1.0f, 1.0f})
        add_lens(world, lamps, "TailLamp", {side * kTruckTail.x, kTruckTail.y, kTruckTail.z}, tail,
                 kTruckTailLens);
}

void add_trailer_lamps(Object& trailer, TrailerBody body) {
    World& world = trailer.world();
    Object& lamps = night_lamps(trailer);
    const MaterialPtr tail = glowing("TrailerTailLamp", Color::rgba8(255, 26, 18));
    const MaterialPtr marker = glowing("TrailerMarker", Color::rgba8(255, 120, 10));
    // Side markers along the body's lower edge (the tank's widest line on a tanker).
    const bool tanker = body == TrailerBody::Tanker;
    const float marker_x = tanker ? 1.215f : body == TrailerBody::Flatbed ? 1.27f : 1.28f;
    const float marker_y = tanker ? 2.45f : body == TrailerBody::Flatbed ? 1.35f : 1.3f;
    const std::vector<float> marker_z =
        tanker ? std::vector<float>{-2.0f, 2.0f} : std::vector<float>{-5.0f, -0.5f, 4.0f};
    // A box van ends up with 2 tail lamps, 6 side markers and 2 upper corner markers; a tanker
    // with 2 tail lamps and 4 markers.
    for (float s : {-1.0f, 1.0f}) {
        add_lens(world, lamps, "TailLamp", {s * kTrailerTail.x, kTrailerTail.y, kTrailerTail.z},
                 tail, kLensSize);
        for (float z : marker_z)
            add_lens(world, lamps, "SideMarker", {s * marker_x, marker_y, z}, marker, kMarkerLens);
        if (body == TrailerBody::BoxVan)
            add_lens(world, lamps, "CornerMarker", {s * 1.12f, 3.95f, -6.03f}, tail, kCornerLens);
    }
}

TrafficCarLamps& build_car_lamps(World&, TrafficController& traffic) {
    auto& lamps = traffic.object().add_component<TrafficCarLamps>();
    lamps.traffic = traffic;
    lamps.head_lamp = glowing("CarHeadLamp", Color::rgba8(255, 246, 214));
    lamps.tail_lamp = glowing("CarTailLamp", Color::rgba8(255, 26, 18));
    return lamps;
}

}  // namespace tg::content
