#pragma once
// The pieces the gameplay scene is built from, each group built in a file of its own:
// gameplay_content.cpp (what the scene is read from), environment.cpp (ground, streets,
// buildings, the pedestrians' navigation mesh, traffic), city_lighting.cpp (sun, street lamps,
// each sky's look, rain and snow), level_builder.cpp (one level's markers, guides, prompts and
// props; the autopilot's legs), cutscene_builders.cpp (start and end cutscenes), driving.cpp
// (driving camera, HUD canvas, controls). gameplay_scene.cpp puts them together.
#include <cstddef>
#include <string>

#include "content/gameplay/gameplay_scene.h"
#include "content/gameplay/minimap_content.h"
#include "content/shared/materials.h"
#include "level/autopilot.h"
#include "level/game_manager.h"
#include "level/ui_manager.h"
#include "platform/render.h"

namespace tg::content {

// The name of element i of an array field: "Field[i]".
std::string indexed(const char* field, std::size_t i);

// The materials of the ground, which the weather recolours (their textures carry the colours:
// white is the dry day's look), and of the buildings, whose windows light at night.
struct CityLooks {
    MaterialPtr sidewalk = textured_material("Sidewalk", "paving");
    MaterialPtr asphalt = textured_material("Asphalt", "asphalt_street");
    MaterialPtr crossing = textured_material("Crossing", "asphalt_crossing");
    std::vector<MaterialPtr> buildings;  // filled by build_environment
    // The country around the city, filled by build_environment: each plane keeps its own
    // material for its texture's repeat, so the weather recolours them one by one.
    std::vector<MaterialPtr> fields, ring_roads;
    MaterialPtr woods;

    static MaterialPtr textured_material(const char* name, const char* texture);
};

Object& build_environment(World& world, const GameplayContent& content, CityLooks& looks);
void build_traffic(World& world, GameManager& manager, const CityLayout& city);
void build_city_lighting(World& world, Object& env, const CityLooks& city_looks,
                         const GameManager& manager, const GameplayContent& c);
Object& build_precipitation(World& world, const char* name, Object& parent, bool snow);

// A big arrow that hovers and turns over where a level ends, seen from streets away.
TemplatePtr finish_marker_template();

struct LevelLooks {
    MaterialPtr first_arrow = make_material("StartArrow", Color::rgba8(255, 196, 40));
    MaterialPtr second_arrow = make_material("EndArrow", Color::rgba8(60, 210, 90));
    MaterialPtr route = route_line_material();
    TemplatePtr finish_marker = finish_marker_template();
};

void build_level(World& world, GameManager& manager, std::size_t i, const GameplayContent& c,
                 const LevelLooks& looks, Object& levels, Object& spawns);
AutopilotRoute autopilot_route(const CityLayout& city, const LevelGeometry& g);

void build_start_cutscene(World& world, GameManager& manager, std::size_t i,
                          const GameplayContent& c, Object& root, Object& canvas);
void build_end_cutscene(World& world, GameManager& manager, std::size_t i, const GameplayContent& c,
                        Object& root);

Object& build_fade_image(World& world, Object& canvas);
Object& build_driving(World& world, GameManager& manager, UiManager& ui, const GameplayContent& c);

}  // namespace tg::content
