#pragma once
// The six trucks as data (data/trucks.json: names, garage prices, colours, camera distances,
// dashboard textures) and the templates made from them: the drivable trucks, their cutscene
// look-alikes, and the trailers for truck 0, truck 1 and the rest.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/world.h"

namespace tg::content {

struct TruckData {
    std::string name;
    int price = 0;
    Color color = Color::white();
    std::string dashboard_texture;
    float distanceTruck = 9;
    float heightTruck = 3.5f;
    std::vector<float> leveltrailerdistance;
    std::vector<float> leveltrailerheight;
    // The garage's four stat bars (0 to 1) and the thumbnail's sprite.
    float speed = 0.5f;
    float brake = 0.5f;
    float power = 0.5f;
    float handling = 0.5f;
    std::string thumbnail;
};

struct TrucksResult {
    std::vector<TruckData> trucks;
    std::string error;  // empty when the trucks were read
};

TrucksResult parse_trucks(std::string_view json_text);
TrucksResult load_trucks(const std::filesystem::path& file);
std::filesystem::path default_trucks_path();

// Which trailer a template is: the one truck 0 pulls, truck 1's, and every other truck's.
enum class TrailerKind { ForTruck0, ForTruck1, ForOthers };

// The truck's layer and tag, which every level trigger tests.
inline constexpr int kPlayerTruckLayer = 8;
inline constexpr const char* kPlayerTag = "Player";

// A drivable truck, authored switched off: vehicle controller, rigid body, driving-camera
// distances, its built-in trailer (off; used by the level whose truck brings its trailer),
// cab (cameras, dashboard, mirror glass, wipers, windscreen raindrops), attach point and hook-up.
TemplatePtr player_truck_template(const TruckData& truck, int index);
// The truck's look-alike for cutscenes: a model with spinning wheels, no physics.
TemplatePtr cutscene_truck_template(const TruckData& truck, int index);
// A trailer, authored switched off, with its attach point, pickup point and raised part.
TemplatePtr level_trailer_template(TrailerKind kind);

}  // namespace tg::content
