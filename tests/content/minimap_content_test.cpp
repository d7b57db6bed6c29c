// The minimap and the route line in the gameplay scene: one route line, from the truck to the
// trailer and then to the finish, restyled with its scrolling chevrons; the minimap camera
// draws into the map's picture only while the HUD shows, and its icons stay out of the
// other cameras.
#include <gtest/gtest.h>

#include "content/gameplay/minimap_content.h"
#include "level/gameplay_hud.h"
#include "level/level_fixture.h"
#include "level/route_guidance.h"
#include "platform/render.h"
#include "world/animators.h"
#include "world/minimap.h"

namespace tg::test {
namespace {

float flat_distance(Vec3 a, Vec3 b) {
    return distance(Vec3{a.x, 0, a.z}, Vec3{b.x, 0, b.z});
}

class GameplayMinimap : public LevelFixture {
  protected:
    Vec3 truck_at() { return manager().SelectedPlayerTruck->transform().position(); }
    GpsHandler& route(const std::vector<Ref<Object>>& leg) {
        return *leg[static_cast<std::size_t>(manager().levelno)]->get_component<GpsHandler>();
    }
    std::size_t manager_levels() {
        start_level(0);
        return manager().levelData.size();
    }
    std::vector<LineRenderer*> drawn_lines() { return world.find_objects_of_type<LineRenderer>(); }
};

TEST_F(GameplayMinimap, OneRouteLineRunsFromTheTruckToTheTrailerThenToTheFinish) {
    start_level(0);
    drive_off();
    run_seconds(0.5);
    GpsHandler& first = route(manager().startPath);
    ASSERT_EQ(drawn_lines().size(), 1u) << "the level's only route line";
    EXPECT_EQ(drawn_lines()[0], first.lineRenderer.get());
    ASSERT_GE(first.points.size(), 3u) << "up the street and round the corner";
    EXPECT_LT(flat_distance(first.points.front(), truck_at()), 1.5f);
    const Vec3 trailer = manager().trailerPosition[0]->transform().position();
    EXPECT_LT(flat_distance(first.points.back(), trailer), 2.5f);

    run_seconds(1);
    const LineRenderer& line = *first.lineRenderer;
    ASSERT_TRUE(line.material() && line.material()->main_texture);
    EXPECT_EQ(line.material()->main_texture->name, "RouteChevrons");
    EXPECT_NE(line.object().get_component<Offset>(), nullptr) << "the chevrons scroll";

    // At the pickup the truck stands before the trailer and the legs' guides swap.
    Object& pickup = *world.find_object_of_type<DirectionDetector>(true)->posauto;
    manager().SelectedPlayerTruck->transform().set_position(pickup.transform().position());
    manager().startPath[0]->set_active(false);
    manager().endPath[0]->set_active(true);
    run_seconds(0.1);
    GpsHandler& second = route(manager().endPath);
    ASSERT_EQ(drawn_lines().size(), 1u);
    ASSERT_GE(second.points.size(), 2u);
    EXPECT_LT(flat_distance(second.points.front(), truck_at()), 1.5f);
    const Vec3 finish = manager().finishPointPosition[0]->transform().position();
    EXPECT_LT(flat_distance(second.points.back(), finish), 2.5f);
}

TEST_F(GameplayMinimap, EveryLevelsFirstLegIsFoundFromTheSpawnToItsEnd) {
    for (int level = 0; level < static_cast<int>(manager_levels()); ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        start_level(level);
        drive_off();
        run_seconds(0.5);
        const GpsHandler& first = route(manager().startPath);
        ASSERT_GE(first.points.size(), 2u);
        EXPECT_LT(flat_distance(first.points.front(), truck_at()), 1.5f);
        ASSERT_TRUE(first.target) << "the trailer, or the finish with a built-in trailer";
        EXPECT_LT(flat_distance(first.points.back(), first.target->transform().position()), 2.5f);
    }
}

TEST_F(GameplayMinimap, TheMapCameraDrawsTheMapOnlyWhileTheHudShowsAndKeepsItsIconsToItself) {
    start_level(0);
    MiniMapController& map = *world.find_object_of_type<MiniMapController>(true);
    Camera& camera = *map.MinimapCamera->get_component<Camera>();
    EXPECT_EQ(camera.target_texture(), map.MinimapRawImage->texture());
    ASSERT_TRUE(camera.target_texture());
    EXPECT_LE(camera.target_texture()->width, 256) << "a small picture";
    run_seconds(1);
    EXPECT_FALSE(camera.is_active_and_enabled()) << "off during the start cutscene";

    drive_off();
    run_seconds(0.5);
    ASSERT_TRUE(CustomGamePlayCanvas::instance->object().active_in_hierarchy());
    EXPECT_TRUE(camera.is_active_and_enabled());
    const Object& icon = *map.PlayerIcon.at(0);
    EXPECT_LT(flat_distance(icon.transform().position(), truck_at()), 0.5f);
    const std::uint32_t icons = 1u << content::kMinimapLayer;
    const Camera* full_map = world.find_object_of_type<FullScreenMap>(true)->lens.get();
    for (Camera* other : RenderSystem::of(world).cameras()) {
        SCOPED_TRACE(other->name());
        EXPECT_EQ((other->culling_mask() & icons) != 0, other == &camera || other == full_map);
    }

    manager().GameplayData->set_active(false);  // as a panel or cutscene hides the HUD
    EXPECT_FALSE(camera.is_active_and_enabled());
}

TEST_F(GameplayMinimap, TheFullScreenMapOpensOverTheTruckAboveTheControlsAndClosesWithTheHud) {
    start_level(0);
    drive_off();
    run_seconds(0.5);
    FullScreenMap& map = *world.find_object_of_type<FullScreenMap>(true);
    ASSERT_TRUE(map.open_button && map.lens && map.player_minimap_camera);
    EXPECT_FALSE(map.is_open());
    map.open_button->on_click.raise();
    ASSERT_TRUE(map.is_open());
    EXPECT_TRUE(map.lens->is_active_and_enabled());
    EXPECT_EQ(map.lens->target_texture(), map.map_image->texture());
    EXPECT_LT(distance(map.player_minimap_camera->transform().position(), truck_at()), 0.01f);
    // The panel is drawn last on the driving screen, over the pedals and the steering.
    const Object& panel = *map.map_panel;
    const Transform* screen = panel.transform().parent();
    ASSERT_TRUE(screen);
    EXPECT_EQ(&screen->child(screen->child_count() - 1), &panel.transform());

    manager().GameplayData->set_active(false);
    EXPECT_FALSE(map.is_open());
    EXPECT_FALSE(map.lens->is_active_and_enabled());
}

// From the map's height the whole city would lie in the weather's fog: the air is clear while
// the map is open, and the weather's fog is back once it closes, by its button or with the HUD.
TEST_F(GameplayMinimap, TheFullScreenMapShowsTheCityThroughTheRainAndTheSnow) {
    for (auto [weather, foggy] : {std::pair{0, false}, {2, true}, {3, true}}) {
        SCOPED_TRACE(weather);
        world.prefs().set_int("SelectedWeather", weather);
        start_level(0);
        ASSERT_TRUE(run_until([&] { return lines("weather" + std::to_string(weather)) > 0; }, 30));
        drive_off();
        run_seconds(0.5);
        const RenderSettings& render = RenderSettings::of(world);
        ASSERT_EQ(render.fog, foggy);
        FullScreenMap& map = *world.find_object_of_type<FullScreenMap>(true);
        map.open_button->on_click.raise();
        ASSERT_TRUE(map.is_open());
        EXPECT_FALSE(render.fog);
        map.close_button->on_click.raise();
        EXPECT_FALSE(map.is_open());
        EXPECT_EQ(render.fog, foggy);
        map.open_button->on_click.raise();
        EXPECT_FALSE(render.fog);
        manager().GameplayData->set_active(false);
        EXPECT_EQ(render.fog, foggy);
    }
}

}  // namespace
}  // namespace tg::test
