// The autopilot's level as a person watches it: the driving camera stays with the truck.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "level/level_fixture.h"

namespace tg::test {
namespace {

class AutoplayTest : public LevelFixture {};

TEST_F(AutoplayTest, TheDrivingCameraFollowsTheTruckTheAutopilotDrives) {
    app::request_autoplay(world);
    start_level(0);
    auto spawned = [&] {
        Object* truck = manager().SelectedPlayerTruck.get();
        return truck && truck->active_in_hierarchy();
    };
    ASSERT_TRUE(run_until(spawned, 30));
    Object& truck = *manager().SelectedPlayerTruck;
    const Vec3 spawn = truck.transform().position();
    run_seconds(20);
    const Vec3 at = truck.transform().position();
    ASSERT_GT(distance(at, spawn), 30) << "the autopilot drove off";
    const Vec3 camera = manager().DrivingCamera->transform().position();
    EXPECT_LT(distance(camera, at), 20) << "camera at (" << camera.x << ", " << camera.z
                                        << "), truck at (" << at.x << ", " << at.z << ")";
}

}  // namespace
}  // namespace tg::test
