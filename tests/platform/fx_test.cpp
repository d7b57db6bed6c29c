/*
 * Checks that a camera shake fades out without leaving a trace and that raindrop settings are held
 * in range. The shake test steps the world, tracks the largest offset from the rest position, and
 * then interrupts a second shake.
 */
#include <gtest/gtest.h>

#include "platform/fx.h"
#include "platform/world.h"

namespace tg {
namespace {

TEST(CameraShakerTest, OneOffShakeMovesTheCameraAndSettlesBackAtRest) {
    World world;
    Object& cam = world.create_object("Camera");
    cam.transform().set_local_position({1, 2, 3});
    auto& shaker = cam.add_component<CameraShaker>();
    shaker.shake_once(2.5f, 5, 0.5f, 0.5f);
    float largest = 0;
    // The 30 frames have to outlast the 1 s of fade-in plus fade-out.
    for (int i = 0; i < 30; ++i) {
        world.step();
        largest = std::max(largest, (cam.transform().local_position() - Vec3{1, 2, 3}).length());
    }
    EXPECT_GT(largest, 0.05f);
    EXPECT_TRUE(shaker.shakes().empty());  // over after fade-in plus fade-out
    EXPECT_LT((cam.transform().local_position() - Vec3{1, 2, 3}).length(), 1e-4f);

    // Disabling mid-shake puts the camera back where it rests.
    shaker.shake_once(2.5f, 5, 0.5f, 0.5f);
    for (int i = 0; i < 10; ++i) world.step();
    // The camera is moved 10 m along z in mid-shake. Disabling must take away only the shake's own
    // offset and end at z = 13; restoring a remembered position would undo the move.
    cam.transform().set_local_position(cam.transform().local_position() + Vec3{0, 0, 10});
    shaker.set_enabled(false);
    EXPECT_LT((cam.transform().local_position() - Vec3{1, 2, 13}).length(), 1e-4f);
    EXPECT_LT(angle_between(cam.transform().local_rotation(), Quat::identity()), 0.01f);
}

TEST(ScreenRaindropsTest, SettingsStayInRange) {
    World world;
    auto& drops = world.create_object("Cam").add_component<ScreenRaindrops>();
    // Each value lies outside its range and ends at the nearest limit: 7 becomes 3, 2 becomes 1
    // and -1 becomes 0.
    drops.set_quality(7);
    drops.set_fade(2);
    drops.set_intensity(-1);
    EXPECT_EQ(drops.quality(), 3);
    EXPECT_FLOAT_EQ(drops.fade(), 1);
    EXPECT_FLOAT_EQ(drops.intensity(), 0);
}

}  // namespace
}  // namespace tg
