/*
 * Checks how a scene load swaps the objects of a world and how a bad request is turned down. Scene
 * builders create objects whose recorders write to one journal, and the test steps the world and
 * compares what was written.
 */
#include <gtest/gtest.h>

#include "engine/recorder.h"

namespace tg::test {
namespace {

TEST(Scenes, LoadingReplacesTheSceneButKeepsSurvivorsWithTheirChildren) {
    Journal j;  // outlives the world, whose teardown still reports
    World world;
    world.scenes().add(0, "Splash", [&](World& w) {
        Object& keep = w.create_object("Keeper");
        w.create_object("KeeperChild", &keep).add_component<Recorder>(j, "kept");
        w.dont_destroy_on_load(keep);
        w.create_object("Temporary").add_component<Recorder>(j, "temp");
    });
    world.scenes().add(1, "MainMenu", [&](World& w) {
        w.create_object("Menu").add_component<Recorder>(j, "menu");
    });
    world.load_scene_now(0);
    world.step();
    // Drops the entries of the first scene. The kept recorder has already noted its only update,
    // so it stays silent from here on.
    j.clear();

    EXPECT_TRUE(world.scenes().load(1));
    EXPECT_EQ(world.scenes().active_index(), 0) << "loads happen at the end of the frame";
    world.step();
    EXPECT_EQ(world.scenes().active_index(), 1);
    EXPECT_EQ(world.scenes().active_name(), "MainMenu");
    EXPECT_EQ(world.find("Temporary"), nullptr);
    EXPECT_NE(world.find("KeeperChild"), nullptr);
    // The old scene is torn down before the new one is built; start and update wait for the next
    // frame.
    EXPECT_EQ(j, (Journal{"temp.disable", "temp.destroy", "menu.awake", "menu.enable"}));
    world.step();
    EXPECT_EQ(j.back(), "menu.update");
    EXPECT_EQ(j[j.size() - 2], "menu.start");
}

TEST(Scenes, UnknownScenesAreRefusedWithAnError) {
    World world;
    // Splash is never loaded here, so it needs no builder.
    world.scenes().add(0, "Splash", nullptr);
    EXPECT_FALSE(world.scenes().load(5));
    EXPECT_FALSE(world.scenes().load("Nowhere"));
    EXPECT_TRUE(world.log().contains("no scene has that build index"));
    EXPECT_FALSE(world.scenes().pending().has_value());
}

}  // namespace
}  // namespace tg::test
