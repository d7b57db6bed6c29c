#include "content/gameplay/world_props.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/gameplay/city.h"
#include "content/gameplay/pedestrian_content.h"
#include "content/gameplay/scene_parts.h"
#include "platform/animation.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "world/animators.h"
#include "world/memory_tiers.h"
#include "world/walkers.h"

namespace tg::content {

namespace {

constexpr float kDogSpeed = 1.6f;
constexpr float kPersonWalkSpeed = 1.3f;
constexpr float kCartSpeed = 1.1f;
constexpr float kCartWheelTurn = 6.5f;  // degrees a physics step: rolling at the cart's pace
constexpr float kDrumSpin = 24;         // degrees a second
// Across a 3 m sidewalk, from the kerb: the street furniture, the standers and the drums stand
// in a band near the kerb; the walkers and dogs keep to a line nearer the buildings, clear of it.
constexpr float kFurnitureLine = 0.9f;
constexpr float kDrumLine = 1.2f;
constexpr float kWalkLine = 1.9f;

struct Looks {
    MaterialPtr post = make_material("SignalPost", Color::rgba8(48, 52, 56));
    MaterialPtr red = lamp("SignalRed", Color::rgba8(255, 40, 30));
    MaterialPtr amber = lamp("SignalAmber", Color::rgba8(255, 170, 20));
    MaterialPtr green = lamp("SignalGreen", Color::rgba8(40, 230, 110));
    MaterialPtr dog = make_material("Dog", Color::rgba8(150, 104, 60));
    MaterialPtr cart = make_material("HandCart", Color::rgba8(40, 110, 190));
    MaterialPtr tyre = make_material("CartTyre", Color::rgba8(28, 28, 30));
    MaterialPtr drum = make_material("AdDrum", Color::rgba8(230, 200, 60));
    MaterialPtr bench = make_material("Bench", Color::rgba8(120, 80, 50));
    std::vector<MaterialPtr> clothes = {make_material("Coat", Color::rgba8(70, 80, 140)),
                                        make_material("Jacket", Color::rgba8(160, 70, 50)),
                                        make_material("Hoodie", Color::rgba8(60, 120, 80)),
                                        make_material("Dress", Color::rgba8(170, 60, 120))};

    static MaterialPtr lamp(const char* name, Color c) {
        MaterialPtr m = make_material(name, c);
        m->emission_enabled = true;
        m->set_color("_EmissionColor", c);
        return m;
    }
};

// The strollers' walkways (the city's navigation mesh): every fixed prop on a sidewalk leaves
// its footprint out of them, so that the strollers' paths go round it.
struct Walkways {
    NavMeshSurface* surface = nullptr;  // none: nothing to keep clear

    // A footprint of `half` (local x and z) at `at`, turned by `turn`.
    void keep_clear(Vec3 at, Quat turn, Vec3 half) const {
        if (!surface) return;
        const Vec3 x = turn * Vec3{half.x, 0, 0}, z = turn * Vec3{0, 0, half.z};
        const Vec3 reach{std::abs(x.x) + std::abs(z.x), 0, std::abs(x.z) + std::abs(z.z)};
        surface->add_obstacle({at.x - reach.x, 0, at.z - reach.z},
                              {at.x + reach.x, kHeight, at.z + reach.z});
    }
    void keep_clear(Vec3 at, float radius) const {
        keep_clear(at, Quat::identity(), {radius, 0, radius});
    }

    static constexpr float kHeight = 2.5f;  // taller than anyone steps over
};

MeshRenderer& shape(World& world, Object& parent, const char* name, PrimitiveKind kind, Vec3 at,
                    Vec3 size, const MaterialPtr& look) {
    Object& o = world.create_object(name, &parent);
    o.transform().set_local_position(at);
    o.transform().set_local_scale(size);
    auto& r = o.add_component<MeshRenderer>();
    r.set_primitive(kind);
    r.set_material(look);
    return r;
}

Object& waypoint(World& world, Object& parent, const std::string& name, Vec3 at) {
    Object& w = world.create_object(name, &parent);
    w.transform().set_position(at);
    w.set_tag("Finish");
    auto& box = w.add_component<BoxCollider>();
    box.set_trigger(true);
    box.set_size({1.5f, 2, 1.5f});
    return w;
}

// A body that hears the "Finish" triggers it walks into.
void give_body(Object& o, float radius) {
    o.add_component<Rigidbody>().set_kinematic(true);
    auto& capsule = o.add_component<CapsuleCollider>();
    capsule.set_radius(radius);
    capsule.set_height(radius * 3);
    capsule.set_center({0, radius * 1.5f, 0});
}

// Someone standing at a corner in one of the standing kinds, turned to the street.
void build_stander(World& world, Object& parent, Vec3 at, Vec3 facing, Movement kind,
                   const MaterialPtr& clothes, int i, const Walkways& walkways) {
    walkways.keep_clear(at, 0.35f);
    Object& person = world.create_object("Stander[" + std::to_string(i) + "]", &parent);
    person.transform().set_position(at);
    auto& body = person.add_component<SkinnedMeshRenderer>();
    body.set_model(standing_pose(kind), Bounds{{0, 0.9f, 0}, {0.35f, 0.9f, 0.35f}});
    body.set_material(clothes);
    auto& animator = person.add_component<Animator>();
    auto& ai = person.add_component<AIMovement>();
    ai.MainMovingObject = &person;
    ai.movementType = kind;
    ai.animator = &animator;
    ai.waypoints = {&world.create_object("LookAt", &parent), &person};
    ai.waypoints[0]->transform().set_position(at + facing * 5.0f);
}

// The four corners of a block's sidewalk loop, each a "Finish" trigger, from `corner` round.
std::vector<Ref<Object>> block_loop(World& world, Object& walk, const CityLayout& city,
                                    Crossing corner) {
    const CitySettings& s = city.settings();
    const Vec3 c = city.crossing(corner);
    const float in = s.road / 2 + kWalkLine, far = city.pitch() - in;
    std::vector<Ref<Object>> corners;
    const Vec3 offsets[] = {{in, 0, in}, {far, 0, in}, {far, 0, far}, {in, 0, far}};
    for (int i = 0; i < 4; ++i)
        corners.emplace_back(
            &waypoint(world, walk, "Corner[" + std::to_string(i) + "]", c + offsets[i]));
    return corners;
}

// Makes `mover` walk the loop of `corners` at `speed`, animated as it goes.
AIMovement& walk_round(Object& mover, float speed, const std::vector<Ref<Object>>& corners) {
    auto& animator = mover.add_component<Animator>();
    auto& ai = mover.add_component<AIMovement>();
    ai.MainMovingObject = &mover;
    ai.movementType = Movement::Walking;
    ai.animator = &animator;
    ai.speed = speed;
    ai.waypoints = corners;
    return ai;
}

// Someone walking round the sidewalk of one block, from corner `start` of the loop on.
void build_block_walker(World& world, Object& parent, const CityLayout& city, Crossing corner,
                        int start, const MaterialPtr& clothes) {
    Object& walk = world.create_object("PersonWalk", &parent);
    const std::vector<Ref<Object>> corners = block_loop(world, walk, city, corner);
    Object& person = world.create_object("Walker", &walk);
    const Vec3 from = corners[static_cast<std::size_t>(start) % 4]->transform().position();
    const Vec3 to = corners[static_cast<std::size_t>(start + 1) % 4]->transform().position();
    person.transform().set_position(from + (to - from) * 0.3f);
    give_body(person, 0.3f);
    auto& body = person.add_component<SkinnedMeshRenderer>();
    body.set_model("pedestrian", Bounds{{0, 0.9f, 0}, {0.35f, 0.9f, 0.35f}});
    body.set_material(clothes);
    add_walk_cycle(person, {Ref<MeshRenderer>(body)});
    AIMovement& ai = walk_round(person, kPersonWalkSpeed, corners);
    // Heads for the corner ahead first, then on round the loop.
    std::rotate(ai.waypoints.begin(), ai.waypoints.begin() + (start + 1) % 4, ai.waypoints.end());
}

// A dog trotting round the sidewalk of one block, turning at each corner's trigger.
void build_dog(World& world, Object& parent, const CityLayout& city, Crossing corner,
               const Looks& looks) {
    Object& walk = world.create_object("DogWalk", &parent);
    const std::vector<Ref<Object>> corners = block_loop(world, walk, city, corner);
    Object& dog = world.create_object("Dog", &walk);
    dog.transform().set_position(corners[3]->transform().position() + Vec3{0, 0, -6});
    give_body(dog, 0.25f);
    shape(world, dog, "Body", PrimitiveKind::Box, {0, 0.42f, 0}, {0.3f, 0.3f, 0.8f}, looks.dog);
    shape(world, dog, "Head", PrimitiveKind::Box, {0, 0.62f, 0.45f}, {0.24f, 0.24f, 0.3f},
          looks.dog);
    for (float x : {-0.1f, 0.1f})
        for (float z : {-0.3f, 0.3f})
            shape(world, dog, "Leg", PrimitiveKind::Box, {x, 0.14f, z}, {0.08f, 0.28f, 0.08f},
                  looks.dog)
                .set_cast_shadows(false);
    walk_round(dog, kDogSpeed, corners);
}

// A hand cart pushed along one sidewalk to its end; its wheels turn as it rolls, the far one
// copying the near one.
void build_hand_cart(World& world, Object& parent, const CityLayout& city, Crossing from,
                     Crossing to, const Looks& looks) {
    const CitySettings& s = city.settings();
    const Vec3 a = city.crossing(from), b = city.crossing(to);
    const Vec3 along = (b - a).normalized(), side{along.z, 0, -along.x};
    const Vec3 walk = side * (s.road / 2 + s.sidewalk / 2);
    Object& route = world.create_object("CartRoute", &parent);
    std::vector<Ref<Object>> points;
    const float stops[] = {s.road / 2 + 2, city.pitch() * 0.5f, city.pitch() - s.road / 2 - 2};
    for (int i = 0; i < 3; ++i)
        points.emplace_back(&waypoint(world, route, "Stop[" + std::to_string(i) + "]",
                                      a + along * stops[i] + walk));
    Object& cart = world.create_object("HandCart", &route);
    cart.transform().set_position(points[0]->transform().position());
    give_body(cart, 0.4f);
    shape(world, cart, "Crate", PrimitiveKind::Box, {0, 0.75f, 0}, {0.8f, 0.6f, 1.2f}, looks.cart);
    Object* first_wheel = nullptr;
    for (float x : {-0.45f, 0.45f}) {
        Object& wheel = world.create_object(x < 0 ? "WheelLeft" : "WheelRight", &cart);
        wheel.transform().set_local_position({x, 0.25f, 0});
        shape(world, wheel, "Tyre", PrimitiveKind::Cylinder, {}, {0.5f, 0.05f, 0.5f}, looks.tyre)
            .transform()
            .set_local_euler_angles({0, 0, 90});
        if (!first_wheel) {
            first_wheel = &wheel;
            wheel.add_component<TyreRotator>().RotateValue = kCartWheelTurn;
        } else {
            wheel.add_component<CopyXRotation>().sourceObject = first_wheel;
        }
    }
    auto& mover = cart.add_component<ObjectMovementScript>();
    mover.moveSpeed = kCartSpeed;
    mover.lookSpeed = 90;
    mover.waypoints = points;
}

// An advertising drum on a pole that turns all day; its print shows only while it is seen.
Object& build_ad_drum(World& world, Object& parent, Vec3 at, const Looks& looks,
                      const Walkways& walkways) {
    walkways.keep_clear(at, 0.12f);  // the pole; the drum turns above everyone's heads
    Object& pillar = world.create_object("AdDrum", &parent);
    pillar.transform().set_position(at);
    auto& pole = shape(world, pillar, "Pole", PrimitiveKind::Cylinder, {0, 1.5f, 0},
                       {0.18f, 1.5f, 0.18f}, looks.post);
    Object& drum = world.create_object("Drum", &pillar);
    drum.transform().set_local_position({0, 3.6f, 0});
    shape(world, drum, "Print", PrimitiveKind::Cylinder, {}, {1.3f, 0.6f, 1.3f}, looks.drum);
    drum.add_component<AutoRotater>().yspeed = kDrumSpin;
    pole.object().add_component<cameraVisibilityScript>().GO = &drum;
    return pillar;
}

// A signal post at a corner; the lit head shows only while the post is in someone's view.
void build_signal(World& world, Object& parent, Vec3 at, Vec3 facing, const Looks& looks, int i,
                  const Walkways& walkways) {
    walkways.keep_clear(at, 0.12f);
    Object& signal = world.create_object("TrafficSignal[" + std::to_string(i) + "]", &parent);
    signal.transform().set_position(at);
    signal.transform().set_rotation(Quat::look_rotation(facing));
    auto& post = shape(world, signal, "Post", PrimitiveKind::Cylinder, {0, 1.6f, 0},
                       {0.16f, 1.6f, 0.16f}, looks.post);
    Object& head = world.create_object("Head", &signal);
    head.transform().set_local_position({0, 3.6f, 0});
    shape(world, head, "Housing", PrimitiveKind::Box, {}, {0.4f, 1.1f, 0.3f}, looks.post);
    const MaterialPtr lit = i % 2 ? looks.green : looks.red;
    const MaterialPtr* lamps[] = {&looks.red, &looks.amber, &looks.green};
    for (int k = 0; k < 3; ++k) {
        const bool on = *lamps[k] == lit;
        shape(world, head, "Lamp", PrimitiveKind::Sphere, {0, 0.33f - 0.33f * k, 0.16f},
              {0.22f, 0.22f, 0.08f}, on ? lit : looks.post)
            .set_cast_shadows(false);
    }
    post.object().add_component<ObjectVisibilityController>().trafficSignal = &head;
}

// Trees, benches, bins and signs along the sidewalks, each drawn with its own model.
void build_street_furniture(World& world, Object& parent, const CityLayout& city,
                            const Walkways& walkways) {
    struct Piece {
        const char* model;
        Bounds bounds;
        float along;  // fraction of the block
        bool shadows;
        Vec3 footprint;  // half its size on the ground (a tree: its trunk)
    };
    const Piece kPieces[] = {
        {"tree", {{0, 2.6f, 0}, {1.6f, 2.6f, 1.6f}}, 0.38f, true, {0.2f, 0, 0.2f}},
        {"bench", {{0, 0.45f, 0}, {0.9f, 0.45f, 0.3f}}, 0.5f, false, {0.9f, 0, 0.3f}},
        {"bin", {{0, 0.5f, 0}, {0.33f, 0.5f, 0.33f}}, 0.56f, false, {0.33f, 0, 0.33f}},
        {"tree", {{0, 2.6f, 0}, {1.6f, 2.6f, 1.6f}}, 0.64f, true, {0.2f, 0, 0.2f}},
        {"sign", {{0, 1.5f, 0}, {0.4f, 1.5f, 0.1f}}, 0.12f, false, {0.4f, 0, 0.1f}},
    };
    const CitySettings& s = city.settings();
    const MaterialPtr own = make_material("Furniture", Color::white());
    Object& root = world.create_object("StreetFurniture", &parent);
    int n = 0;
    for (int col = 0; col < s.cols; ++col) {
        for (int row = 0; row <= s.rows; ++row) {
            const Vec3 a = city.crossing({col, row}), b = city.crossing({col + 1, row});
            const Vec3 along = (b - a).normalized(), side{along.z, 0, -along.x};
            for (int k = 0; k < 2; ++k) {  // both kerbs
                const float sign = k == 0 ? 1.0f : -1.0f;
                for (const Piece& p : kPieces) {
                    if ((n++ + k) % 3 == 2) continue;  // not every block has every piece
                    Object& o = world.create_object(p.model, &root);
                    const Vec3 at =
                        lerp(a, b, p.along) + side * (sign * (s.road / 2 + kFurnitureLine));
                    const Quat turn = Quat::look_rotation(side * -sign);
                    o.transform().set_position(at);
                    o.transform().set_rotation(turn);
                    walkways.keep_clear(at, turn, p.footprint);
                    auto& r = o.add_component<MeshRenderer>();
                    r.set_model(p.model, p.bounds);
                    r.set_material(own);
                    r.set_cast_shadows(p.shadows);
                    r.set_visibility_tracked(false);  // nothing on it hears it come into view
                }
            }
        }
    }
}

}  // namespace

Object& build_world_props(World& world, Object& parent, const CityLayout& city,
                          NavMeshSurface* walkways_surface) {
    const Looks looks;
    const Walkways walkways{walkways_surface};
    Object& root = world.create_object("WorldProps", &parent);
    Object& people = world.create_object("Standers", &root);
    Object& animals = world.create_object("Animals", &root);
    Object& drums = world.create_object("AdDrums", &root);
    Object& signals = world.create_object("TrafficSignals", &root);
    const CitySettings& s = city.settings();
    const float kerb = s.road / 2 + 0.6f, stand = s.road / 2 + kFurnitureLine;
    const float drum = s.road / 2 + kDrumLine;

    const Crossing kCorners[] = {{1, 1}, {2, 1}, {1, 2}, {3, 2}, {2, 3}, {4, 4}, {3, 4}, {0, 2}};
    const Movement kKinds[] = {Movement::Idle, Movement::Talking, Movement::SittingIdle,
                               Movement::Dance};
    int i = 0;
    for (Crossing corner : kCorners) {
        if (!city.valid(corner)) continue;
        const Vec3 c = city.crossing(corner);
        build_signal(world, signals, c + Vec3{kerb, 0, kerb}, {-1, 0, 0}, looks, 2 * i, walkways);
        build_signal(world, signals, c + Vec3{-kerb, 0, -kerb}, {1, 0, 0}, looks, 2 * i + 1,
                     walkways);
        const Movement kind = kKinds[i % 4];
        const Vec3 at = c + Vec3{-stand - 2.5f, 0, stand};
        if (kind == Movement::SittingIdle) {
            shape(world, people, "Bench", PrimitiveKind::Box, at + Vec3{0, 0.22f, 0.25f},
                  {1.6f, 0.44f, 0.5f}, looks.bench);
            walkways.keep_clear(at + Vec3{0, 0, 0.25f}, Quat::identity(), {0.8f, 0, 0.25f});
        }
        build_stander(world, people, at, {0, 0, -1}, kind,
                      looks.clothes[static_cast<std::size_t>(i) % looks.clothes.size()], i,
                      walkways);
        if (kind == Movement::Talking)  // a pair, turned to each other
            build_stander(world, people, at + Vec3{-1.1f, 0, 0}, {1, 0, 0}, Movement::Talking,
                          looks.clothes[(static_cast<std::size_t>(i) + 1) % looks.clothes.size()],
                          100 + i, walkways);
        if (i % 2 == 0) build_ad_drum(world, drums, c + Vec3{drum, 0, -drum}, looks, walkways);
        ++i;
    }
    for (auto [corner, start] : {std::pair{Crossing{1, 2}, 0}, std::pair{Crossing{2, 1}, 2}})
        if (city.valid(corner))
            build_block_walker(
                world, people, city, corner, start,
                looks.clothes[static_cast<std::size_t>(start) % looks.clothes.size()]);
    build_dog(world, animals, city, {1, 1}, looks);
    build_dog(world, animals, city, {2, 3}, looks);
    build_hand_cart(world, animals, city, {1, 0}, {1, 1}, looks);
    build_street_furniture(world, root, city, walkways);

    // Smaller devices keep fewer of them: the animals go first, then the drums, then the people.
    auto& memory = root.add_component<MemoryObjectsHandling>();
    memory.disableUnder6 = {&animals};
    memory.disableUnder4 = {&animals, &drums};
    memory.disableUnder2 = {&animals, &drums, &people};
    return root;
}

}  // namespace tg::content
