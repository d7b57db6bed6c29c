#include "content/gameplay/car_lamps.h"

#include "content/shared/materials.h"
#include "platform/prefs.h"

namespace tg::content {

namespace {

// Where the car models (data/models/car0..3.glb) carry their lamps: a pair at each end, in the
// car's own frame, nose towards +Z. The lenses sit just proud of the models' own lamps.
constexpr float kLampX = 0.6f;
constexpr float kHeadY = 0.75f, kTailY = 0.78f;
constexpr float kLampZ = 2.13f;
constexpr Vec3 kLensSize{0.42f, 0.17f, 0.05f};

MaterialPtr glowing(const char* name, Color colour) {
    MaterialPtr m = make_material(name, colour);
    m->unlit = true;
    m->emission_enabled = true;
    m->set_color("_EmissionColor", colour);
    return m;
}

void add_lens(World& world, Object& lamps, const char* name, Vec3 at, const MaterialPtr& look) {
    Object& o = world.create_object(name, &lamps);
    o.transform().set_local_position(at);
    o.transform().set_local_scale(kLensSize);
    auto& lens = o.add_component<MeshRenderer>();
    lens.set_primitive(PrimitiveKind::Box);
    lens.set_material(look);
    lens.set_cast_shadows(false);
    lens.set_visibility_tracked(false);
}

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
    lit = dark_weather(prefs().get_int("SelectedWeather"));
}

void TrafficCarLamps::late_update() {
    if (!lit || !traffic) return;
    for (TrafficCar* car : traffic->cars())
        if (!lamps_of(car->object())) fit_lamps(car->object());
}

void TrafficCarLamps::fit_lamps(Object& car) {
    World::BuildScope scope(world());
    Object& lamps = world().create_object(kLampsName, &car);
    lamps.set_layer(car.layer());
    for (float side : {-1.0f, 1.0f}) {
        add_lens(world(), lamps, "HeadLamp", {side * kLampX, kHeadY, kLampZ}, head_lamp);
        add_lens(world(), lamps, "TailLamp", {side * kLampX, kTailY, -kLampZ}, tail_lamp);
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
