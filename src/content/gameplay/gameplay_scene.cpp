/*
 * Assembles the driving scene in one pass around a single GameManager: skies and render settings
 * first, then the canvas and its panels, the city, the driving setup, traffic, and a set of
 * objects for each level. The builders share the manager: what one stores or returns into its
 * fields, a later one reads, so the order of the calls matters. Rain and snow, for instance, hang
 * on the driving camera and come after build_driving, and the car lamps need the traffic object.
 * Levels are added in index order, which keeps the manager's per-level lists in step with the
 * content's.
 */
#include "content/gameplay/gameplay_scene.h"

#include "content/gameplay/car_lamps.h"
#include "content/gameplay/gameplay_panels.h"
#include "content/gameplay/minimap_content.h"
#include "content/gameplay/scene_parts.h"
#include "content/gameplay/weather_cycle.h"
#include "content/gameplay/world_props.h"
#include "content/shared/panels.h"
#include "level/autopilot.h"
#include "level/game_manager.h"
#include "platform/nav.h"

namespace tg::content {

void build_gameplay_scene(World& world) {
    const GameplayContent& c = gameplay_content(world);
    Object& manager_object = world.create_object("GameManager");
    auto& manager = manager_object.add_component<GameManager>();
    manager.gameplayDataHolderObject = c.data;
    manager.nightsky = make_material("NightSky", Color::rgba8(12, 16, 36));
    manager.rainsky = make_material("RainSky", Color::rgba8(96, 104, 116));
    manager.snowsky = make_material("SnowSky", Color::rgba8(200, 206, 214));
    manager.daysky = c.data->DaySkyBox;
    // The render settings outlive scenes: start from the day look whatever came before.
    RenderSettings& render = RenderSettings::of(world);
    render = RenderSettings{};
    render.skybox = c.data->DaySkyBox;

    UiManager& ui = build_gameplay_ui(world);
    // The UI builder returns only its manager, so the canvas is reached as the pause panel's
    // parent; the manager's own object stands in if the panel has none.
    Object& canvas = ui.PausePanel->parent() ? *ui.PausePanel->parent() : ui.object();
    build_pause_panel(world, *ui.PausePanel);
    build_complete_panel(world, *ui.CompletePanel);
    manager.levelfailObj = &build_level_fail_panel(world, canvas);
    manager.fadeImg = &build_fade_image(world, canvas);

    CityLooks city_looks;
    manager.EnvironmentObject = &build_environment(world, c, city_looks);
    build_city_lighting(world, *manager.EnvironmentObject, city_looks, manager, c);
    Object& gameplay = build_driving(world, manager, ui, c);
    manager.GameplayData = &gameplay;
    manager.rainy = &build_precipitation(world, "rainy", *manager.driving_camera_object(), false);
    manager.snowy = &build_precipitation(world, "snowy", *manager.driving_camera_object(), true);
    build_weather_cycle(world, manager, city_looks);

    build_traffic(world, manager, c.city());
    build_car_lamps(world, *manager.TrafficComponentObject);
    Object* walkways = manager.EnvironmentObject->find_descendant("NavMeshSurface");
    build_world_props(world, *manager.EnvironmentObject, c.city(),
                      walkways ? walkways->get_component<NavMeshSurface>() : nullptr);
    Object& levels = world.create_object("Levels");
    Object& spawns = world.create_object("SpawnPoints");
    Object& cutscenes = world.create_object("CutScenes");
    const LevelLooks looks;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        build_level(world, manager, i, c, looks, levels, spawns);
        build_start_cutscene(world, manager, i, c, cutscenes, canvas);
        build_end_cutscene(world, manager, i, c, cutscenes);
    }
    // A negative stored number becomes a huge unsigned one, fails the size test below and leaves
    // both legs unprepared.
    const auto selected = static_cast<std::size_t>(world.prefs().get_int("SelectedLevel"));
    for (auto* legs : {&manager.startPath, &manager.endPath}) {
        if (selected < legs->size() && (*legs)[selected]) prepare_route_line(*(*legs)[selected]);
    }
    auto& pilot = world.create_object("Autopilot").add_component<Autopilot>();
    // Measured from a crossing's centre, so half the road's width: a road 16 wide gives 8.
    pilot.junctionHalfSize = c.city_settings.road / 2;
    for (const LevelGeometry& g : c.geometry) pilot.routes.push_back(autopilot_route(c.city(), g));
    install_autopilot_hooks(world);
}

}  // namespace tg::content
