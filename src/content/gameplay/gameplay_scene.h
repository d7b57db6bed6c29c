#pragma once
// The gameplay scene (build index 2): the city with its traffic and pedestrians, the five
// levels with their routes, props and cutscenes, the trucks and trailers, the driving and
// dashboard cameras, the HUD and the pause, results and level-failed panels.
#include <memory>
#include <string>
#include <vector>

#include "content/data/levels.h"
#include "content/data/trucks.h"
#include "content/gameplay/city.h"
#include "core/asset_records.h"
#include "platform/world.h"

namespace tg::content {

// What the gameplay scene is built from, read once per world from data/: the city, the
// levels and their geometry, the trucks, and the shared asset record the game's components
// read (it outlives every scene, as an asset does).
struct GameplayContent {
    CitySettings city_settings;
    std::vector<LevelSpec> levels;
    std::vector<LevelGeometry> geometry;
    std::vector<TruckData> trucks;
    std::shared_ptr<GamePlayDataHolder> data;
    std::string error;  // why the data could not be read; the scene is then built empty

    const CityLayout& city() const { return *city_; }
    std::shared_ptr<const CityLayout> city_;
};

// This world's gameplay content (read on first use).
const GameplayContent& gameplay_content(World& world);
std::shared_ptr<GamePlayDataHolder> gameplay_data(World& world);

// Builds scene 2.
void build_gameplay_scene(World& world);

}  // namespace tg::content
