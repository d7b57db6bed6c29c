/*
 * Checks that a renderer's world box, and the visibility derived from it, stay right after its
 * object, its parent or its local box changes. Carried builds a parent and child with a box on the
 * child. Each case reads the box once, makes one change and reads again without a frame in
 * between, so a stale copy would show up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/world.h"

namespace tg {
namespace {

void expect_near(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A 2 x 1 x 4 box drawn by a child of a carrier standing at (10, 0, 0).
struct Carried {
    // The references below are initialised in this order, each from the ones before it, so the
    // order must stay.
    World world;
    Object& carrier = world.create_object("Carrier");
    Object& look = world.create_object("Look", &carrier);
    MeshRenderer& renderer = look.add_component<MeshRenderer>();
    Carried() {
        carrier.transform().set_position({10, 0, 0});
        look.transform().set_local_position({0, 1, 0});
        // Bounds hold a centre and half sizes, so {1, 0.5, 2} is the 2 x 1 x 4 box.
        renderer.set_local_bounds({{}, {1, 0.5f, 2}});
    }
};

// The world box is kept between frames; every change that moves it must show at once.
TEST(RendererBounds, FollowEveryChangeOfPoseAndBox) {
    // One change, with the world box expected straight after it.
    struct Case {
        std::string name;
        std::function<void(Carried&)> change;
        Bounds expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Carried&) {}, {{10, 1, 0}, {1, 0.5f, 2}}},
        {"carrier moved",
         [](Carried& c) {
             // The child's offset of 1 m up is added to the new place: (0, 0, 5) becomes (0, 1,
             // 5).
             c.carrier.transform().set_position({0, 0, 5});
         },
         {{0, 1, 5}, {1, 0.5f, 2}}},
        {"carrier turned a quarter",
         [](Carried& c) {
             // The child sits on the turning axis, so the centre stays put while the x and z half
             // sizes swap from 1 and 2 to 2 and 1.
             c.carrier.transform().set_euler_angles({0, 90, 0});
         },
         {{10, 1, 0}, {2, 0.5f, 1}}},
        {"look scaled",
         [](Carried& c) {
             // The half height doubles from 0.5 to 1. The box is centred on its object, so the
             // centre does not move.
             c.look.transform().set_local_scale({1, 2, 1});
         },
         {{10, 1, 0}, {1, 1, 2}}},
        {"box replaced",
         [](Carried& c) {
             // The new box has its own centre 1 m up, which lifts the world centre from y = 1 to y
             // = 2.
             c.renderer.set_local_bounds({{0, 1, 0}, {0.5f, 0.5f, 0.5f}});
         },
         {{10, 2, 0}, {0.5f, 0.5f, 0.5f}}},
        {"look taken off the carrier",
         [](Carried& c) { c.look.transform().set_parent(nullptr, false); },
         {{0, 1, 0}, {1, 0.5f, 2}}},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that changes do not add up.
        Carried scene;
        scene.world.step();
        scene.renderer.bounds();  // kept from here on
        c.change(scene);
        const Bounds b = scene.renderer.bounds();
        expect_near(b.center, c.expected.center, c.name + ": centre");
        expect_near(b.extents, c.expected.extents, c.name + ": extents");
    }
}

// What the end of the frame measures follows the carrier out of the view and back.
TEST(RendererBounds, VisibilityFollowsACarrierOutOfViewAndBack) {
    Carried scene;
    scene.world.create_object("Camera").add_component<Camera>().set_far_clip(100);
    scene.carrier.transform().set_position({0, 0, 20});
    scene.world.step();
    EXPECT_TRUE(scene.renderer.is_visible());
    scene.carrier.transform().set_position({0, 0, -20});
    scene.world.step();
    EXPECT_FALSE(scene.renderer.is_visible());
    // A further frame with nothing moved: the kept result must stay invisible.
    scene.world.step();
    EXPECT_FALSE(scene.renderer.is_visible());
    scene.carrier.transform().set_position({0, 0, 20});
    scene.world.step();
    EXPECT_TRUE(scene.renderer.is_visible());
}

}  // namespace
}  // namespace tg
