/*
 * Follows a device's memory size from the simulated hardware to its effects on a scene. The
 * checker sorts the device into a tier on its first frame, and the far-clip and object-list
 * components act on that tier when they are created or enabled, so the tests step once between
 * building the checker and building its users. The last fixture tests something separate:
 * components that show an object while a renderer is in a camera's view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/install.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/quiet_world.h"
#include "world/cameras.h"
#include "world/memory_tiers.h"

namespace tg {
namespace {

// A world whose log is kept (for the checks) but not printed.
using test::QuietWorld;

// One memory size with all it should lead to. At most one of the four flags is true in a row: they
// name a single tier and do not add up, so 4 GB sets under4 but neither under6 nor under8.
struct TierCase {
    float gb;
    bool under8, under6, under4, under2;
    const char* text;
    float far_clip;  // of a camera whose scene value is 1000
};

// The checker on a surviving object, as the start-up scene builds it, with its label.
DeviceCapabilityChecker& build_checker(World& world, float gb) {
    // The device takes whole megabytes: 8.1 GB becomes 8294, which still prints as 8.1.
    world.device().override_system_memory_mb(static_cast<int>(std::lround(gb * 1024)));
    // Lets the label be assigned before the checker wakes.
    World::BuildScope scope(world);
    Object& o = world.create_object("DeviceCapabilityChecker");
    auto& checker = o.add_component<DeviceCapabilityChecker>();
    checker.RAMTEXT = &world.create_object("RAMTEXT", &o).add_component<Text>();
    return checker;
}

TEST(DeviceCapabilityChecker, SortsTheDeviceIntoItsTierOnTheFirstFrame) {
    // Whole sizes sit right on the limits and belong to the tier of that number; 8.1 is the first
    // row above them all, and 1.0 shows that the lowest tier has no lower end.
    const TierCase cases[] = {
        {8.1f, false, false, false, false, "RAM: 8.1 GB (>= 8 GB)", 1000},
        {8.0f, true, false, false, false, "RAM: 8.0 GB (< 8 GB)", 600},
        {6.0f, false, true, false, false, "RAM: 6.0 GB (< 6 GB)", 400},
        {4.0f, false, false, true, false, "RAM: 4.0 GB (< 4 GB)", 300},
        {2.0f, false, false, false, true, "RAM: 2.0 GB (< 2 GB)", 250},
        {1.0f, false, false, false, true, "RAM: 1.0 GB (< 2 GB)", 250},
    };
    for (const TierCase& c : cases) {
        SCOPED_TRACE(c.text);
        QuietWorld world;
        install_engine(world);
        DeviceCapabilityChecker& checker = build_checker(world, c.gb);
        EXPECT_EQ(DeviceCapabilityChecker::Instance.get(), &checker);
        EXPECT_TRUE(checker.object().survives_scene_loads());
        EXPECT_FALSE(MemoryTier::current().any());  // nothing is known before the first frame
        // The flags, the label and the log lines all come from this one frame.
        world.step();
        EXPECT_EQ(checker.under8, c.under8);
        EXPECT_EQ(checker.under6, c.under6);
        EXPECT_EQ(checker.under4, c.under4);
        EXPECT_EQ(checker.under2, c.under2);
        EXPECT_EQ(checker.RAMTEXT->text(), c.text);
        char detected[48];
        std::snprintf(detected, sizeof detected, "Detected RAM: %.1f GB", c.gb);
        EXPECT_TRUE(world.log().contains(detected));
        // Looked for in every row, so the smaller devices must also be seen not to log it.
        EXPECT_EQ(world.log().contains("High-end device: no need to compress"), c.gb > 8);

        // A gameplay camera that trims its view to the tier when it is switched on.
        Camera* camera = nullptr;
        {
            // By now the tier is known, and the scope holds the trimming back until TargetCamera
            // is set. No further frame is needed before the clip distance is read.
            World::BuildScope scope(world);
            Object& rig = world.create_object("Camera");
            camera = &rig.add_component<Camera>();
            camera->set_far_clip(1000);
            rig.add_component<CameraFarAccordingToDevice>().TargetCamera = camera;
        }
        EXPECT_FLOAT_EQ(camera->far_clip(), c.far_clip);
    }
}

TEST(MemoryObjectsHandling, SwitchesOffOnlyTheListOfTheTierAndSkipsEmptyEntries) {
    QuietWorld world;
    install_engine(world);
    build_checker(world, 4.0f);  // under4
    // The flags must be set before the handling component is created, as it reads them then and no
    // frame follows.
    world.step();
    Object& root = world.create_object("Level");
    Object& shadows = world.create_object("Shadows", &root);
    Object& puddles = world.create_object("Puddles", &root);
    Object& trees = world.create_object("Trees", &root);
    {
        World::BuildScope scope(world);
        auto& handling = world.create_object("MemoryObjectsHandling", &root)
                             .add_component<MemoryObjectsHandling>();
        // The gap in the middle shows that an empty entry is passed over and the ones after it are
        // still handled.
        handling.disableUnder4 = {&shadows, nullptr, &puddles};
        // Trees are listed for a lower and a higher tier. Staying active proves that a device uses
        // its own tier's list and no neighbour's.
        handling.disableUnder2 = {&trees};
        handling.disableUnder8 = {&trees};
    }
    EXPECT_FALSE(shadows.active_self());
    EXPECT_FALSE(puddles.active_self());
    EXPECT_TRUE(trees.active_self());
}

TEST(MemoryObjectsHandling, WithoutAFlagOrACheckerLogsThatNothingNeedsDoing) {
    // 16 GB gives a checker that sets no flag, while 0 stands for no checker at all; both must end
    // in the same message.
    for (float gb : {16.0f, 0.0f}) {
        QuietWorld world;
        install_engine(world);
        if (gb > 0) {
            build_checker(world, gb);
            world.step();
        }
        Object& level = world.create_object("Level");
        Object& trees = world.create_object("Trees", &level);
        level.add_component<MemoryObjectsHandling>().disableUnder8 = {&trees};
        EXPECT_TRUE(trees.active_self());
        // Stops the test here if nothing was logged, since back() on an empty history is
        // undefined.
        ASSERT_FALSE(world.log().history().empty());
        EXPECT_EQ(world.log().history().back().text, "No Need To Optimize Anything");
        // The message is logged as an error although it reports nothing to do, so a filter by
        // level will show it.
        EXPECT_EQ(world.log().history().back().level, LogLevel::Error);
    }
}

// A camera at the origin looking along +z, and a signal post whose renderer it may see.
class VisibilityTest : public ::testing::Test {
  protected:
    // Both components sit on the post, whose renderer is watched, and switch other objects. Hiding
    // those leaves the post active and visible, so they can be shown again.
    VisibilityTest() {
        World::BuildScope scope(world);
        camera = &world.create_object("Camera").add_component<Camera>();
        post = &world.create_object("SignalPost");
        post->transform().set_position({0, 0, 20});
        post->add_component<MeshRenderer>();
        signal = &world.create_object("Signal");
        post->add_component<ObjectVisibilityController>().trafficSignal = signal;
        screen = &world.create_object("Screen");
        post->add_component<cameraVisibilityScript>().GO = screen;
    }

    QuietWorld world;
    Camera* camera = nullptr;
    Object* post = nullptr;
    Object* signal = nullptr;
    Object* screen = nullptr;
};

TEST_F(VisibilityTest, ASignalIsShownOnlyWhileItsRendererIsSeen) {
    // Read before any frame. Screen starts hidden at creation, whereas the signal is not checked
    // until the first step.
    EXPECT_FALSE(screen->active_self());  // hidden from creation until seen
    world.step();
    EXPECT_TRUE(signal->active_self());
    EXPECT_TRUE(screen->active_self());
    // Turns the camera half round, which puts the post, 20 units along +z, behind it.
    camera->transform().set_euler_angles({0, 180, 0});  // looking away
    world.step();
    EXPECT_FALSE(signal->active_self());
    EXPECT_FALSE(screen->active_self());
    // Turning back must show both again, so being hidden does not stop the components from
    // watching.
    camera->transform().set_euler_angles({0, 0, 0});
    world.step();
    EXPECT_TRUE(signal->active_self());
    EXPECT_TRUE(screen->active_self());
}

}  // namespace
}  // namespace tg
