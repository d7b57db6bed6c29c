// The autopilot's level as a person watches it: the driving camera stays with the truck.
#include <gtest/gtest.h>

#include <sstream>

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

// A game file that did not load is written while the scene is built, before the autopilot
// starts: the line that says the level never ended still names it.
TEST(AutoplayReport, ALevelThatNeverEndsNamesTheFileThatDidNotLoad) {
    World world;
    world.log().set_output_enabled(false);
    world.log().alert("levels: \"cols\" must be a whole number from 1 to 20 (levels.json)");
    std::ostringstream out, err;
    EXPECT_EQ(app::run_autoplay(world, out, err, 1.0), 1);
    EXPECT_NE(err.str().find("did not reach its results panel within 1 s of game time; the first "
                             "error was: levels: \"cols\" must be"),
              std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace tg::test
