// The level controller on the real gameplay scene: device tuning, the truck and trailer it
// spawns, the level whose truck brings its own trailer, stored selections outside the content,
// the weather, the engine-start shake; and the level data the scene is built from.
#include "level/game_manager.h"
#include "content/menu/menu_scene.h"
#include "menus/garage_lights.h"

#include "content/data/levels.h"
#include "level/gameplay_hud.h"
#include "level/route_guidance.h"
#include "level_fixture.h"
#include "platform/fx.h"
#include "platform/render.h"
#include "world/cameras.h"

namespace tg::test {
namespace {

// Starts levels in the gameplay scene and checks the result through manager(), then checks the
// level data without any scene. The scene tests set the device memory or stored selections first,
// because the level reads them as it starts, and then move simulated time on with drive_off(),
// run_until(), run_seconds() or single steps. The helpers here dereference what the manager holds,
// so they are usable only once a level has started and, for the truck, once it has spawned. Timed
// behaviour is checked by sampling just before and just after the expected moment. The LevelData
// tests need no fixture and fix the five levels and six trucks that the scene tests index into.
class GameManagerTest : public LevelFixture {
  protected:
    // The camera component sits two levels down, on the first child of the first child, and
    // nothing is checked on the way, so a change to that hierarchy breaks this helper first.
    Camera& driving_camera() {
        return *manager().driving_camera_object()->child(0).child(0).get_component<Camera>();
    }
    Rigidbody& truck_body() { return *manager().SelectedPlayerTruck->get_component<Rigidbody>(); }
};

TEST_F(GameManagerTest, MemoryAbove4072MbGivesSixtyFramesAndFarClip300) {
    struct Case {
        int memory_mb;
        int frame_rate;  // -1: the platform default is left alone
        float far_clip;
    };
    // The two cases sit on either side of the limit: 4072 MB still counts as small and keeps far
    // clip 200, while one megabyte more gives 60 frames and 300.
    for (const Case& c : {Case{4072, -1, 200}, Case{4073, 60, 300}}) {
        SCOPED_TRACE(c.memory_mb);
        // Put back to -1 before each start, so that a frame rate set by an earlier level start
        // cannot be mistaken for this one's.
        world.device().set_target_frame_rate(-1);
        world.device().override_system_memory_mb(c.memory_mb);
        start_level(0);
        EXPECT_EQ(world.device().target_frame_rate(), c.frame_rate);
        EXPECT_FLOAT_EQ(driving_camera().far_clip(), c.far_clip);
    }
}

TEST_F(GameManagerTest, TrailerTemplateFollowsTheTruck) {
    // Trucks 0 and 1 have trailers of their own; 2 and 5, the last index, stand for those that
    // share the plain "Trailer".
    const std::pair<int, const char*> cases[] = {
        {0, "trailertruck0"}, {1, "trailertruck1"}, {2, "Trailer"}, {5, "Trailer"}};
    for (const auto& [truck, trailer] : cases) {
        SCOPED_TRACE(truck);
        start_level(0, truck);
        drive_off();
        ASSERT_TRUE(manager().SelectedPlayerTrailer);
        EXPECT_EQ(manager().SelectedPlayerTrailer->name(), trailer);
        EXPECT_EQ(manager().SelectedPlayerTruck->name(),
                  "PlayerTrucks[" + std::to_string(truck) + "]");
        // Placed as the level says, and its finish point left off until the attach.
        EXPECT_LT(distance(manager().SelectedPlayerTrailer->transform().position(),
                           manager().trailerPosition[0]->transform().position()),
                  0.5f);
        // The finish point must already exist here and merely be inactive; a null one would make
        // the next check meaningless, hence the assert.
        ASSERT_TRUE(manager().FinishPoint);
        EXPECT_FALSE(manager().FinishPoint->active_self());
        EXPECT_FALSE(StaticEventsHolder::IsTrailerAttached);
    }
}

TEST_F(GameManagerTest, LevelOneTruckBringsItsTrailerStandsTwoSecondsAndFinishIsOnAtOnce) {
    start_level(1);
    // Waiting on the truck pointer stops the run close to the spawn, which is the zero point for
    // the two seconds measured below.
    ASSERT_TRUE(run_until([&] { return bool(manager().SelectedPlayerTruck); }, 10));
    // Used only in the failure message, to show how long after the spawn the truck was still held.
    const double spawned = world.time().time();
    EXPECT_TRUE(StaticEventsHolder::IsTrailerAttached);
    ASSERT_TRUE(manager().FinishPoint);
    EXPECT_TRUE(manager().FinishPoint->active_self());
    ASSERT_TRUE(manager().SelectedPlayerTrailer);
    EXPECT_EQ(manager().SelectedPlayerTrailer->name(), "trailerinside");
    EXPECT_TRUE(truck_body().is_kinematic());
    // The samples fall at 1.9 s and 2.1 s after the spawn, so a release at 2 s passes while one
    // clearly earlier or later fails.
    run_seconds(1.9);
    EXPECT_TRUE(truck_body().is_kinematic());
    run_seconds(0.2);
    EXPECT_FALSE(truck_body().is_kinematic()) << world.time().time() - spawned;
    auto* trailer = manager().SelectedPlayerTrailer->get_component<TrailerController>();
    ASSERT_NE(trailer, nullptr);
    EXPECT_TRUE(trailer->attached());
}

TEST_F(GameManagerTest, EveryLevelsTruckAppearsOneFrameAfterItIsSpawned) {
    // Levels 1 and 2 start the spawn from a delayed call, the others from the cutscene's
    // routine; either way the level content and truck come a frame later.
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE(level);
        // Counted before the start, because the wait below looks for an increase; lines left by
        // the previous level would otherwise end it at once.
        const int spawns = lines("0");
        start_level(level);
        ASSERT_TRUE(run_until([&] { return lines("0") > spawns; }, 20));
        // The pointer is already set in this frame although the object is still inactive, so code
        // that finds a truck here cannot assume that it is running yet.
        EXPECT_FALSE(manager().SelectedPlayerTruck->active_self()) << "not in the spawn's frame";
        world.step();
        EXPECT_TRUE(manager().SelectedPlayerTruck->active_self());
    }
}

TEST_F(GameManagerTest, TheMenuAfterANightLevelStartsFromItsOwnLook) {
    struct Look {
        Color ambient;
        std::string sky;
    };
    // The menu's look a second after it was entered from a level played in `weather`.
    auto menu_after = [&](int weather) {
        // Stored before the level starts, so that the level plays in this weather.
        world.prefs().set_int("SelectedWeather", weather);
        start_level(0);
        drive_off();
        // The weather is applied two seconds after the spawn, so three seconds leave the night
        // look in place before the menu is loaded.
        run_seconds(3);
        // Without this check the test could pass for the wrong reason: if night never changed the
        // ambient light, both menus would match anyway.
        if (weather == 1) {
            EXPECT_NE(RenderSettings::of(world).ambient_light, RenderSettings{}.ambient_light)
                << "the night look is on";
        }
        world.load_scene_now(content::kMenuScene);
        run_seconds(1);
        const RenderSettings& r = RenderSettings::of(world);
        // A scene without a skybox gives an empty name, so two menus that both lack one compare
        // equal instead of dereferencing null.
        return Look{r.ambient_light, r.skybox ? r.skybox->name : ""};
    };
    // The day run comes first and gives the reference look, taken before a night level has been
    // played in this world.
    const Look after_day = menu_after(0);
    const Look after_night = menu_after(1);
    EXPECT_EQ(after_night.ambient, after_day.ambient);
    EXPECT_EQ(after_night.sky, after_day.sky);
}

TEST_F(GameManagerTest, StoredSelectionOutsideTheContentPlaysIndexZeroWithOneError) {
    struct Case {
        const char* key;
        int stored;
    };
    // With five levels and six trucks the valid indexes are 0 to 4 and 0 to 5, so 5 and 6 are the
    // first values past the end; -1 and 1000 cover a negative and a far larger one.
    for (const Case& c : {Case{"SelectedLevel", 5}, Case{"SelectedLevel", -1},
                          Case{"SelectedTruck", 6}, Case{"SelectedTruck", 1000}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        // Cleared for each case, because the loop below counts errors over the whole history and
        // expects exactly one.
        world.log().clear_history();
        // Both keys are made valid first and the case's key is overwritten last, so one selection
        // at a time is out of range.
        world.prefs().set_int("SelectedLevel", 0);
        world.prefs().set_int("SelectedTruck", 0);
        world.prefs().set_int(c.key, c.stored);
        load_gameplay();
        drive_off();
        // The stored value itself is corrected, not just the index used for this run, so the next
        // start finds a valid selection.
        EXPECT_EQ(world.prefs().get_int(c.key), 0);
        int errors = 0;
        for (const LogLine& line : world.log().history()) {
            if (line.level == LogLevel::Error && line.text.find(c.key) != std::string::npos) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(manager().levelno, 0);
        EXPECT_EQ(manager().SelectedPlayerTruck->name(), "PlayerTrucks[0]");
    }
}

TEST_F(GameManagerTest, WeatherTwoSecondsAfterTheSpawnSetsSkyAndEffects) {
    struct Case {
        int weather;
        const char* skybox;
        const char* effect;  // switched on, or null
    };
    // Day comes last, after the three other looks, so it also shows that index 0 gives the day sky
    // once they have been used.
    const Case cases[] = {{1, "NightSky", nullptr},
                          {2, "RainSky", "rainy"},
                          {3, "SnowSky", "snowy"},
                          {0, "DaySky", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weather);
        world.prefs().set_int("SelectedWeather", c.weather);
        start_level(3);  // a night cutscene that puts the day sky back when it ends
        // The line "1" marks the start of the two seconds here; the wait tests for more than zero,
        // which is why the history is cleared at the end of each case.
        ASSERT_TRUE(run_until([&] { return lines("1") > 0; }, 20));
        run_seconds(1.9);
        // At 1.9 s the day sky must still be up in every case, which shows that the change seen
        // 0.2 s later comes from the weather and not from the cutscene.
        EXPECT_EQ(RenderSettings::of(world).skybox->name, "DaySky");
        const Color before = RenderSettings::of(world).ambient_light;
        run_seconds(0.2);
        EXPECT_EQ(RenderSettings::of(world).skybox->name, c.skybox);
        EXPECT_GE(lines("weather" + std::to_string(c.weather)), 1);
        if (c.effect) {
            EXPECT_TRUE(manager().GameplayData->find_descendant(c.effect)->active_self());
        }
        const Color after = RenderSettings::of(world).ambient_light;
        // Only weather 1 moves the ambient light to the manager's target colour; for 2, 3 and 0 it
        // must stay as sampled just before the change.
        const Color expected = c.weather == 1 ? manager().TargetAmbientColor : before;
        EXPECT_NEAR(after.r, expected.r, 1e-4f);
        EXPECT_NEAR(after.g, expected.g, 1e-4f);
        EXPECT_NEAR(after.b, expected.b, 1e-4f);
        world.log().clear_history();
    }
}

TEST_F(GameManagerTest, EngineStartShakeLastsTwoSecondsFromTheFirstPress) {
    start_level(0);
    drive_off();
    Object& camera = *manager().camshake;
    auto* shake = camera.get_component<CameraShake>();
    ASSERT_NE(shake, nullptr);
    EXPECT_FALSE(shake->enabled());
    manager().EngineStartbtnAndsound();
    EXPECT_TRUE(shake->enabled());
    run_seconds(1.0);
    // Pressed again at 1.0 s and checked at 2.05 s. Had the second press restarted the two
    // seconds, the shake would run until 3.0 s and still be on at the check.
    manager().EngineStartbtnAndsound();
    run_seconds(1.05);
    EXPECT_FALSE(shake->enabled());
    // Two components take part in the shake and both have to end up disabled, not just the one
    // switched on by the press.
    EXPECT_FALSE(camera.get_component<CameraShaker>()->enabled());
}

TEST_F(GameManagerTest, HudPressesDriveTheSpawnedTruck) {
    start_level(0);
    drive_off();
    CustomGamePlayCanvas& hud = *CustomGamePlayCanvas::instance;
    VehicleController& truck = *manager().SelectedPlayerTruck->get_component<VehicleController>();
    // The click events are raised directly, without pointer input or a frame step, so each handler
    // must reach the truck within the call itself.
    hud.EngineButton->on_click.raise();
    EXPECT_TRUE(truck.engine_on());
    hud.ForwardGearButton->on_click.raise();
    EXPECT_EQ(truck.gear(), Gear::Forward);
    hud.ReverseGearButton->on_click.raise();
    EXPECT_EQ(truck.gear(), Gear::Reverse);
    hud.HeadLightButton->on_click.raise();
    EXPECT_EQ(truck.head_lights(), HeadLightMode::On);
    hud.LeftIndicatorButton->on_click.raise();
    EXPECT_TRUE(truck.left_indicator());
    hud.HazzardButton->on_click.raise();
    EXPECT_TRUE(truck.hazard());
}

TEST_F(GameManagerTest, VoicePromptsAtTheTurnsSayWhichWayTheRouteTurns) {
    start_level(0);
    drive_off();
    std::vector<DirectionVoType> spoken;
    // The whole list is compared, so a missing, extra or reordered prompt under the level object
    // fails as well as a wrong direction.
    for (auto* point : manager().levelData[0]->get_components_in_children<DirectionVOHandler>()) {
        spoken.push_back(point->DirectionVoTypeObject);
    }
    // Level 0: up the street, right at the trailer's street; from the trailer, left.
    const std::vector<DirectionVoType> expected = {
        DirectionVoType::LetsGetStarted, DirectionVoType::TurnRight, DirectionVoType::DriveSafe,
        DirectionVoType::TurnLeft};
    EXPECT_EQ(spoken, expected);
    const auto& level = content::gameplay_content(world).levels[0];
    // The sign of the turn has to agree with the prompts above: -1 on the pickup route goes with
    // TurnRight, 1 on the finish route with TurnLeft.
    EXPECT_EQ(content::turn_at(level.pickup_route, 2), -1);
    EXPECT_EQ(content::turn_at(level.finish_route, 2), 1);
}

TEST(LevelData, ShippedLevelsAndTrucksLoad) {
    content::LevelsResult levels = content::load_levels(content::default_levels_path());
    ASSERT_EQ(levels.error, "");
    ASSERT_EQ(levels.file.levels.size(), 5u);
    // Level 1 is the one whose truck arrives with its trailer, so its data must have no pickup.
    EXPECT_FALSE(levels.file.levels[1].has_pickup());
    int night = 0;
    // Adds up the night settings of the start cutscenes; the test asks for at least one, without
    // fixing which level it is.
    for (const auto& level : levels.file.levels) night += level.start_cutscene.night;
    EXPECT_GE(night, 1);
    content::TrucksResult trucks = content::load_trucks(content::default_trucks_path());
    ASSERT_EQ(trucks.error, "");
    ASSERT_EQ(trucks.trucks.size(), 6u);
    for (const auto& truck : trucks.trucks) {
        // Both lists need one entry for each of the five levels, so adding a level means extending
        // them for every truck.
        EXPECT_EQ(truck.leveltrailerdistance.size(), 5u) << truck.name;
        EXPECT_EQ(truck.leveltrailerheight.size(), 5u) << truck.name;
    }
}

TEST(LevelData, BrokenLevelsAreRefusedWithTheReason) {
    // The valid rest of a level, shared by the cases so that only the route or distance in front
    // of it is at fault. It closes the level's own brace; each case adds "]}" for the list and the
    // file.
    const std::string level_tail =
        R"("finishAlong": 30, "startCutScene": {"delay": 1, "sky": "Day", "vehicleInsstart": false,
           "skip": false}, "endCutScene": {"delay": 1}})";
    struct Case {
        const char* what;
        std::string json;
        const char* reason;
    };
    const Case cases[] = {
        {"not json", "{", "levels: "},
        {"no level", R"({"levels": []})", "lists no level"},
        {"crossings that are not neighbours",
         R"({"levels": [{"name": "a", "spawnAlong": 5, "finishRoute": [[0,0],[2,0]], )" +
             level_tail + "]}",
         "not neighbours"},
        {"a route leaving the city",
         R"({"levels": [{"name": "a", "spawnAlong": 5, "finishRoute": [[5,5],[6,5]], )" +
             level_tail + "]}",
         "leaves the city"},
        {"a distance longer than the lane",
         R"({"levels": [{"name": "a", "spawnAlong": 80, "finishRoute": [[0,0],[1,0]], )" +
             level_tail + "]}",
         "outside 0.."},
    };
    for (const Case& c : cases) {
        content::LevelsResult result = content::parse_levels(c.json);
        // Only a part of the message is compared, since the text around the reason may differ from
        // case to case.
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
        // A refused file must leave no levels behind, not even those read before the error was
        // met.
        EXPECT_TRUE(result.file.levels.empty()) << c.what;
    }
}

TEST(LevelData, DriveLinesJoinSpawnPickupAndFinish) {
    content::LevelsResult levels = content::load_levels(content::default_levels_path());
    ASSERT_EQ(levels.error, "");
    content::CityLayout city(levels.file.city);
    for (std::size_t i = 0; i < levels.file.levels.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& level = levels.file.levels[i];
        content::LevelGeometry g = content::level_geometry(city, level);
        // The truck stands at the start of whichever line is driven first: the pickup line, or the
        // finish line when there is no pickup.
        const auto& first = level.has_pickup() ? g.pickup_line : g.finish_line;
        EXPECT_LT(distance(first.front(), g.truck.position), 0.01f);
        if (level.has_pickup()) {
            EXPECT_LT(distance(g.pickup_line.back(), g.pickup.position), 0.01f);
            EXPECT_LT(distance(g.finish_line.front(), g.posauto.position), 0.01f);
            // The truck put at posauto has its fifth wheel over the trailer's kingpin.
            Vec3 ahead = g.trailer.rotation * Vec3::forward();
            // Both points are measured along the trailer's forward direction, so the check takes
            // the truck at posauto to be in line with the trailer.
            Vec3 hitch = g.posauto.position - ahead * content::kTruckHitchBehind;
            Vec3 kingpin = g.trailer.position + ahead * content::kTrailerKingpinAhead;
            EXPECT_LT(distance(hitch, kingpin), 0.01f);
        }
        EXPECT_LT(distance(g.finish_line.back(), g.finish.position), 0.01f);
        // A few blocks, no more: each leg between 100 and 400 m.
        for (const auto* line : {&g.pickup_line, &g.finish_line}) {
            // A level without a pickup has an empty pickup line, which has no length to hold
            // against the limits.
            if (line->empty()) continue;
            EXPECT_GT(content::line_length(*line), 100);
            EXPECT_LT(content::line_length(*line), 400);
        }
    }
}

}  // namespace
}  // namespace tg::test
