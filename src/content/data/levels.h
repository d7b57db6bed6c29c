#pragma once
// The five levels as data (data/levels/levels.json) and the geometry the scene builder and the
// autopilot take from it: where truck, trailer, pickup point and finish stand, and the drive
// line of each leg (the right-hand lane, with turns rounded to radii a truck with a trailer
// can take).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/gameplay/city.h"
#include "platform/math.h"
#include "platform/world.h"

namespace tg::content {

struct Placement {
    Vec3 position;
    Quat rotation;
};

enum class LegKind { Pickup, Finish };

// Something placed along a level: on a leg at a distance along its drive line (and an offset
// to the right of it), or on a lane of its own (`from` -> `to`, `along` metres in).
struct PropSpec {
    std::string kind;  // "barrier", "pole", "horn", "torque", "fail"
    LegKind leg = LegKind::Pickup;
    float at = 0;
    float offset = 0;
    bool on_own_lane = false;
    Crossing from;
    Crossing to;
    float along = 0;
};

struct StartCutSceneSpec {
    float delay = 6;
    bool night = false;
    bool vehicleInsstart = false;
    bool skip = false;
};

struct EndCutSceneSpec {
    float delay = 4;
    bool shows_own_truck = false;
};

struct LevelSpec {
    std::string name;
    float spawn_along = 8;
    std::vector<Crossing> pickup_route;  // empty: the truck brings its trailer
    float trailer_along = 38;
    std::vector<Crossing> finish_route;
    float finish_along = 34;
    StartCutSceneSpec start_cutscene;
    EndCutSceneSpec end_cutscene;
    std::vector<PropSpec> props;

    bool has_pickup() const { return !pickup_route.empty(); }
};

struct LevelsFile {
    CitySettings city;
    std::vector<LevelSpec> levels;
};

struct LevelsResult {
    LevelsFile file;
    std::string error;  // empty when the levels were read
};

LevelsResult parse_levels(std::string_view json_text);
LevelsResult load_levels(const std::filesystem::path& file);
std::filesystem::path default_levels_path();

// Truck and trailer dimensions the placements are made for (metres, from each body's centre).
inline constexpr float kTruckHitchBehind = 1.6f;  // fifth wheel behind the truck's centre
inline constexpr float kTrailerKingpinAhead = 3.8f;
inline constexpr float kTrailerRearBehind = 5.0f;
inline constexpr float kPickupGap = 6.0f;  // pickup point centre behind the trailer
// The trailer waits half on the sidewalk, clear of the lane's traffic; the truck pulls over to it
// and merges back with it.
inline constexpr float kPullOver = 4.0f;
inline constexpr float kPullOverRun = 12.0f;  // metres of lane to pull over in
inline constexpr float kMergeRun = 8.0f;      // metres of lane to merge back in
inline constexpr float kRightTurnRadius = 9.0f;
inline constexpr float kLeftTurnRadius = 10.5f;

// Where everything of one level stands, and its drive lines.
struct LevelGeometry {
    Placement truck;
    Placement trailer;  // unused when the truck brings its trailer
    Placement pickup;   // the pickup point (trigger centre)
    Placement posauto;  // where the pickup puts the truck: its fifth wheel at the kingpin
    Placement finish;
    std::vector<Vec3> pickup_line;       // spawn -> pickup point (empty without a pickup)
    std::vector<Vec3> finish_line;       // posauto (or spawn) -> finish
    std::vector<Crossing> first_route;   // the route of the first leg
    std::vector<Crossing> second_route;  // empty without a pickup
};

// Everything of a level's layout; the level's routes must be valid for the city.
LevelGeometry level_geometry(const CityLayout& city, const LevelSpec& level);

// A point and heading at a distance along a poly-line (clamped to its ends).
Placement point_along(const std::vector<Vec3>& line, float distance);
float line_length(const std::vector<Vec3>& line);

// The drive line of a route from `start_along` metres on its first lane to `end_along` on its
// last: straight along the right-hand lane, each turn an arc tangent to both lanes.
std::vector<Vec3> drive_line(const CityLayout& city, const std::vector<Crossing>& route,
                             float start_along, float end_along);

// A prompt point before each turn of a route: its placement and +1 left, -1 right.
struct TurnPoint {
    Placement placement;
    int turn = 0;
};
std::vector<TurnPoint> turn_points(const CityLayout& city, const std::vector<Crossing>& route,
                                   float start_along);

// A level's finish point, authored switched off: a trigger with the finish handler.
TemplatePtr finish_point_template();

// Placement of a prop of a level.
Placement prop_placement(const CityLayout& city, const LevelGeometry& geometry,
                         const PropSpec& prop);

}  // namespace tg::content
