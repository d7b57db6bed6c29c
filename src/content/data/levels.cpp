/*
 * Turns the levels' JSON text into checked specs, and the specs into positions and poly-lines in
 * the city. Parsing runs in two passes: the read functions check each value's type and rough
 * limits, then check_level tests every level against the city layout built from the same file. One
 * failure in either pass discards the whole result and leaves only the error message. The geometry
 * functions come after that and index into routes without testing them, so they need levels that
 * passed check_level. They keep no state: the same city and level give the same geometry.
 */
#include "content/data/levels.h"
#include "platform/data_dir.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "content/data/content_json.h"
#include "level/level_end.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace tg::content {

namespace {

using nlohmann::json;

constexpr float kPi = 3.14159265358979f;
// Ninety degrees at this step makes 9 segments, so each turn adds 10 points to a drive line.
constexpr float kArcStepDegrees = 10;
constexpr float kTurnPromptBefore = 16;  // metres before the crossing box
constexpr float kPromptAfterStart = 4;   // a prompt never sits behind the leg's start

// Yaw is measured from +z towards +x, hence atan2(x, z) rather than the usual order: (0, 0, 1)
// gives 0 degrees and (1, 0, 0) gives 90. Any slope in the direction is ignored.
Quat yaw_towards(Vec3 direction) {
    float yaw = std::atan2(direction.x, direction.z) * 180.0f / kPi;
    return Quat::euler(0, yaw, 0);
}

constexpr std::size_t kMaxLevels = 100;
constexpr std::size_t kMaxRouteCrossings = 200;
constexpr std::size_t kMaxProps = 500;
// A rough limit for reading only. It lets negative distances through; check_level then holds the
// spawn, trailer and finish distances to the length of a lane.
constexpr float kMaxDistance = 10000;  // metres
constexpr float kMaxDelay = 600;       // seconds

Crossing read_crossing(const json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer()) {
        throw std::runtime_error("a crossing is [column, row]");
    }
    // The real size of the city is not known yet, so this is only the largest range any city may
    // have; check_level asks the layout whether the crossing exists.
    return {bounded_int_value(j[0], "a crossing's column", 0, kMaxCityBlocks),
            bounded_int_value(j[1], "a crossing's row", 0, kMaxCityBlocks)};
}

std::vector<Crossing> read_route(const json& parent, const char* key) {
    std::vector<Crossing> route;
    for (const auto& c : bounded_array(parent, key, kMaxRouteCrossings)) {
        route.push_back(read_crossing(c));
    }
    return route;
}

// The presence of "from" decides between the two forms: with it "to" and "along" are required and
// "leg" is not looked at; without it "leg" and "at" are required and "offset" may be left out,
// which keeps it at 0. The kind is taken as it stands.
PropSpec read_prop(const json& j) {
    PropSpec prop;
    prop.kind = j.at("kind").get<std::string>();
    if (j.contains("from")) {
        prop.on_own_lane = true;
        prop.from = read_crossing(j.at("from"));
        prop.to = read_crossing(j.at("to"));
        prop.along = bounded_float(j, "along", -kMaxDistance, kMaxDistance);
    } else {
        std::string leg = j.at("leg").get<std::string>();
        if (leg != "pickup" && leg != "finish") throw std::runtime_error("leg is pickup or finish");
        prop.leg = leg == "pickup" ? LegKind::Pickup : LegKind::Finish;
        prop.at = bounded_float(j, "at", -kMaxDistance, kMaxDistance);
        if (j.contains("offset"))
            prop.offset = bounded_float(j, "offset", -kMaxDistance, kMaxDistance);
    }
    return prop;
}

LevelSpec read_level(const json& j) {
    LevelSpec level;
    level.name = j.at("name").get<std::string>();
    level.spawn_along = bounded_float(j, "spawnAlong", -kMaxDistance, kMaxDistance);
    // Without a pickupRoute the route stays empty, which is what has_pickup() tests, and
    // trailer_along keeps its default. A "trailerAlong" given without the route is not read.
    if (j.contains("pickupRoute")) {
        level.pickup_route = read_route(j, "pickupRoute");
        level.trailer_along = bounded_float(j, "trailerAlong", -kMaxDistance, kMaxDistance);
    }
    level.finish_route = read_route(j, "finishRoute");
    level.finish_along = bounded_float(j, "finishAlong", -kMaxDistance, kMaxDistance);
    const json& start = j.at("startCutScene");
    level.start_cutscene.delay = bounded_float(start, "delay", 0, kMaxDelay);
    // Only the exact text "Night" makes a night scene; any other sky counts as day.
    level.start_cutscene.night = start.at("sky").get<std::string>() == "Night";
    level.start_cutscene.vehicleInsstart = start.at("vehicleInsstart").get<bool>();
    level.start_cutscene.skip = start.at("skip").get<bool>();
    const json& end = j.at("endCutScene");
    level.end_cutscene.delay = bounded_float(end, "delay", 0, kMaxDelay);
    level.end_cutscene.shows_own_truck = end.value("showsOwnTruck", false);
    if (j.contains("props")) {
        for (const auto& p : bounded_array(j, "props", kMaxProps))
            level.props.push_back(read_prop(p));
    }
    return level;
}

// Neighbours differ by one step in one direction: [2, 3] and [2, 4] pass, while the same crossing
// twice gives 0 and a diagonal gives 2.
bool adjacent(Crossing a, Crossing b) {
    return std::abs(a.col - b.col) + std::abs(a.row - b.row) == 1;
}

// Why a level cannot be built in this city, or empty.
std::string check_level(const CityLayout& city, const LevelSpec& level, std::size_t index) {
    const std::string where = "level " + std::to_string(index) + ": ";
    // Distances along a lane run between the crossing boxes, so a lane is the pitch of the grid
    // less the width of the road.
    const float lane_length = city.pitch() - city.settings().road;
    auto check_route = [&](const std::vector<Crossing>& route, const char* name) -> std::string {
        if (route.size() < 2) return where + name + " needs at least two crossings";
        for (std::size_t i = 0; i < route.size(); ++i) {
            if (!city.valid(route[i])) return where + name + " leaves the city";
            if (i > 0 && !adjacent(route[i - 1], route[i])) {
                return where + name + " jumps between crossings that are not neighbours";
            }
            // A route such as A, B, A passes the neighbour test, so the way back is caught here.
            // The drive line can only go straight on or make quarter turns.
            if (i > 1 && route[i] == route[i - 2]) return where + name + " turns back";
        }
        return {};
    };
    if (auto e = check_route(level.finish_route, "finishRoute"); !e.empty()) return e;
    if (level.has_pickup()) {
        if (auto e = check_route(level.pickup_route, "pickupRoute"); !e.empty()) return e;
        const auto& p = level.pickup_route;
        const auto& f = level.finish_route;
        // The second leg begins where the truck has just been coupled. If the pickup route ends
        // [1, 0], [1, 1], the finish route must begin with the same two crossings in that order,
        // because level_geometry uses the trailer's distance along that lane as a distance along
        // the finish route's first lane.
        if (!(p[p.size() - 2] == f[0]) || !(p.back() == f[1])) {
            return where + "finishRoute must start on the trailer's lane (pickupRoute's last)";
        }
    }
    for (float along : {level.spawn_along, level.trailer_along, level.finish_along}) {
        if (!(along >= 0 && along <= lane_length)) {
            return where + "a distance along a lane lies outside 0.." +
                   std::to_string(static_cast<int>(lane_length));
        }
    }
    for (const PropSpec& prop : level.props) {
        if (prop.on_own_lane &&
            (!city.valid(prop.from) || !city.valid(prop.to) || !adjacent(prop.from, prop.to))) {
            return where + "a " + prop.kind + " stands on a lane that does not exist";
        }
    }
    return {};
}

Vec3 lane_line_point(const CityLayout& city, Crossing from, Crossing to, float along) {
    return city.lane_point(from, to, along);
}

// Adds a quarter circle that touches both lane lines. With the corner at the origin, f_in along
// +z, right along +x and a right turn of radius 9, the arc starts at (0, 0, -9), turns about (9,
// 0, -9) and ends at (9, 0, 0). Both end points are included. The way out follows from the turn's
// side, as each turn is exactly 90 degrees.
void append_arc(std::vector<Vec3>& out, Vec3 corner, Vec3 f_in, Vec3 f_out, int turn,
                float radius) {
    // The arc starts `radius` before the corner on the way in and ends `radius` after it on
    // the way out; its centre lies to the side of the turn.
    Vec3 t1 = corner - f_in * radius;
    Vec3 side = turn > 0 ? right_of(f_in) * -1.0f : right_of(f_in);
    Vec3 centre = t1 + side * radius;
    Vec3 from = t1 - centre;
    int steps = static_cast<int>(std::ceil(90.0f / kArcStepDegrees));
    for (int s = 0; s <= steps; ++s) {
        float a = (kPi / 2) * static_cast<float>(s) / static_cast<float>(steps);
        // Rotate `from` towards f_in about the centre.
        Vec3 p = centre + from * std::cos(a) + f_in * (radius * std::sin(a));
        out.push_back(p);
    }
    (void)f_out;
}

}  // namespace

LevelsResult parse_levels(std::string_view json_text) {
    LevelsResult result;
    try {
        json j = json::parse(json_text);
        // The city block and each key in it are optional, and a key left out keeps the
        // CitySettings default. The block size is not read from the file, so the sidewalk's limit
        // comes from the default block.
        if (j.contains("city")) {
            const json& c = j.at("city");
            CitySettings& city = result.file.city;
            if (c.contains("cols")) city.cols = bounded_int(c, "cols", 1, kMaxCityBlocks);
            if (c.contains("rows")) city.rows = bounded_int(c, "rows", 1, kMaxCityBlocks);
            if (c.contains("sidewalk")) {
                city.sidewalk = bounded_float(c, "sidewalk", 0, city.block / 4);
            }
            if (c.contains("seed")) {
                city.seed = static_cast<std::uint64_t>(
                    bounded_int(c, "seed", 0, std::numeric_limits<int>::max()));
            }
        }
        for (const auto& l : bounded_array(j, "levels", kMaxLevels)) {
            result.file.levels.push_back(read_level(l));
        }
    } catch (const std::exception& e) {
        // A fresh result is returned, so levels read before the failure do not reach the caller.
        return {{}, std::string("levels: ") + e.what()};
    }
    if (result.file.levels.empty()) return {{}, "levels: the file lists no level"};
    // The layout is built only now, when the settings are known to lie within their limits.
    CityLayout city(result.file.city);
    for (std::size_t i = 0; i < result.file.levels.size(); ++i) {
        if (auto e = check_level(city, result.file.levels[i], i); !e.empty()) {
            return {{}, "levels: " + e};
        }
    }
    return result;
}

LevelsResult load_levels(const std::filesystem::path& file) {
    std::string error;
    const auto text = read_content_file(file, error);
    if (!text) return {{}, "levels: " + error};
    LevelsResult result = parse_levels(*text);
    // Read errors already carry the path, so it is added only to what parse_levels reports.
    if (!result.error.empty()) result.error += " (" + file.string() + ")";
    return result;
}

std::filesystem::path default_levels_path() {
    return tg::data_dir() / "levels" / "levels.json";
}

float line_length(const std::vector<Vec3>& line) {
    float total = 0;
    // Starting at 1 gives an empty or one-point line the length 0.
    for (std::size_t i = 1; i < line.size(); ++i) total += (line[i] - line[i - 1]).length();
    return total;
}

// Walks the segments and uses up the distance. On a line with points at 0, 10 and 15 metres, a
// distance of 12 leaves 2 for the second segment, so t is 0.4 and the heading is that segment's. A
// negative distance gives the start, and one past the end gives the last point.
Placement point_along(const std::vector<Vec3>& line, float distance) {
    if (line.empty()) return {};
    if (line.size() == 1) return {line[0], Quat::identity()};
    float left = std::max(distance, 0.0f);
    for (std::size_t i = 1; i < line.size(); ++i) {
        Vec3 d = line[i] - line[i - 1];
        float len = d.length();
        // Two points in the same place have no direction and would make the division below divide
        // by zero.
        if (len <= 1e-6f) continue;
        if (left <= len || i + 1 == line.size()) {
            float t = std::min(left / len, 1.0f);
            return {line[i - 1] + d * t, yaw_towards(d)};
        }
        left -= len;
    }
    // Reached when the last segment was skipped as too short and the distance was not used up
    // before it; there is no heading to give then.
    return {line.back(), Quat::identity()};
}

// Consists of the start point, one arc per turn and the end point; the straight stretches are
// simply the gaps between them. A route with fewer than two crossings gives an empty line.
std::vector<Vec3> drive_line(const CityLayout& city, const std::vector<Crossing>& route,
                             float start_along, float end_along) {
    std::vector<Vec3> out;
    if (route.size() < 2) return out;
    const float lo = city.settings().lane_offset;
    out.push_back(lane_line_point(city, route[0], route[1], start_along));
    for (std::size_t k = 1; k + 1 < route.size(); ++k) {
        int turn = turn_at(route, k);
        if (turn == 0) continue;  // straight on: the lane line runs through the crossing
        Vec3 f_in = heading_vector(CityLayout::heading_between(route[k - 1], route[k]));
        Vec3 f_out = heading_vector(CityLayout::heading_between(route[k], route[k + 1]));
        // The point where the two lane lines meet: from the centre of the crossing, one lane
        // offset to the right of the way in and one to the right of the way out.
        Vec3 corner = city.crossing(route[k]) + right_of(f_in) * lo + right_of(f_out) * lo;
        append_arc(out, corner, f_in, f_out, turn, turn > 0 ? kLeftTurnRadius : kRightTurnRadius);
    }
    std::size_t n = route.size();
    out.push_back(lane_line_point(city, route[n - 2], route[n - 1], end_along));
    return out;
}

std::vector<TurnPoint> turn_points(const CityLayout& city, const std::vector<Crossing>& route,
                                   float start_along) {
    std::vector<TurnPoint> points;
    const float lane_length = city.pitch() - city.settings().road;
    for (std::size_t k = 1; k + 1 < route.size(); ++k) {
        int turn = turn_at(route, k);
        if (turn == 0) continue;
        float along = lane_length - kTurnPromptBefore;
        // Only the first lane holds the leg's start. On a 50 metre lane the prompt would stand at
        // 34; a truck starting at 38 moves it to 42, and one starting at 48 would move it to 52,
        // which the next line brings back to 50.
        if (k == 1) along = std::max(along, start_along + kPromptAfterStart);
        along = std::min(along, lane_length);
        Vec3 p = city.lane_point(route[k - 1], route[k], along);
        points.push_back(
            {{p, CityLayout::heading_rotation(CityLayout::heading_between(route[k - 1], route[k]))},
             turn});
    }
    return points;
}

// Places everything by distance along a lane. With a pickup, the trailer's distance on the last
// lane of the pickup route fixes the pickup point, the coupled truck and the ends of both drive
// lines; without one, trailer, pickup and posauto keep their default values.
LevelGeometry level_geometry(const CityLayout& city, const LevelSpec& level) {
    LevelGeometry g;
    auto lane_placement = [&](Crossing from, Crossing to, float along) {
        return Placement{city.lane_point(from, to, along),
                         CityLayout::heading_rotation(CityLayout::heading_between(from, to))};
    };
    const auto& first = level.has_pickup() ? level.pickup_route : level.finish_route;
    g.truck = lane_placement(first[0], first[1], level.spawn_along);
    std::size_t n = level.finish_route.size();
    g.finish =
        lane_placement(level.finish_route[n - 2], level.finish_route[n - 1], level.finish_along);
    g.first_route = first;
    if (!level.has_pickup()) {
        g.finish_line = drive_line(city, level.finish_route, level.spawn_along, level.finish_along);
        return g;
    }
    const auto& p = level.pickup_route;
    Crossing a = p[p.size() - 2], b = p.back();
    // Moves a placement to the right of its own heading, so the trailer, the pickup point and the
    // coupled truck stay in one line beside the lane.
    auto at_kerb = [&](float along) {
        Placement at = lane_placement(a, b, along);
        at.position = at.position + (at.rotation * Vec3::right()) * kPullOver;
        return at;
    };
    // For a trailer at 38 the pickup point lies at 38 - 5 - 6 = 27 and the coupled truck at 38 +
    // 3.8 + 1.6 = 43.4. level_trailer_template builds its pickup point from the same constants, so
    // the two must change together.
    float pickup_along = level.trailer_along - kTrailerRearBehind - kPickupGap;
    float posauto_along = level.trailer_along + kTrailerKingpinAhead + kTruckHitchBehind;
    g.trailer = at_kerb(level.trailer_along);
    g.pickup = at_kerb(pickup_along);
    g.posauto = at_kerb(posauto_along);
    g.second_route = level.finish_route;
    // The lane is left 12 metres early, at 15 in that example, and the kerb point added next makes
    // the last segment a slant towards the trailer.
    g.pickup_line = drive_line(city, p, level.spawn_along, pickup_along - kPullOverRun);
    g.pickup_line.push_back(g.pickup.position);
    g.finish_line = {g.posauto.position};
    // The way back mirrors this: from the kerb at 43.4 a slant reaches the lane at 51.4, and the
    // line follows the lane from there.
    auto rest = drive_line(city, level.finish_route, posauto_along + kMergeRun, level.finish_along);
    g.finish_line.insert(g.finish_line.end(), rest.begin(), rest.end());
    return g;
}

Placement prop_placement(const CityLayout& city, const LevelGeometry& geometry,
                         const PropSpec& prop) {
    if (prop.on_own_lane) {
        return {city.lane_point(prop.from, prop.to, prop.along),
                CityLayout::heading_rotation(CityLayout::heading_between(prop.from, prop.to))};
    }
    // A prop on the pickup leg of a level without a pickup is placed along the finish line, the
    // only line such a level has.
    const auto& line = prop.leg == LegKind::Pickup && !geometry.pickup_line.empty()
                           ? geometry.pickup_line
                           : geometry.finish_line;
    Placement at = point_along(line, prop.at);
    at.position = at.position + (at.rotation * Vec3::right()) * prop.offset;
    return at;
}

TemplatePtr finish_point_template() {
    return std::make_shared<const ObjectTemplate>(
        ObjectTemplate{"FinishPoint", [](Object& root) {
                           World& world = root.world();
                           auto& trigger = root.add_component<BoxCollider>();
                           // The centre is half the height up, so the trigger reaches from the
                           // root's own height to 4 metres above it.
                           trigger.set_size({9, 4, 12});
                           trigger.set_center({0, 2, 0});
                           trigger.set_trigger(true);
                           auto& finish = root.add_component<LevelFinishHandler>();
                           Object& pad = world.create_object("FinishPad", &root);
                           pad.transform().set_local_position({0, 0.03f, 0});
                           pad.transform().set_local_scale({8, 0.02f, 11});
                           auto& look = pad.add_component<MeshRenderer>();
                           look.set_primitive(PrimitiveKind::Box);
                           auto green = std::make_shared<Material>("FinishPad");
                           green->color = Color::rgba8(40, 220, 90, 170);
                           look.set_material(green);
                           look.set_cast_shadows(false);
                           Object& confetti = world.create_object("ConfettiParticles", &root);
                           confetti.transform().set_local_position({0, 6, 0});
                           auto& particles = confetti.add_component<ParticleSystem>();
                           particles.set_shape(ParticleShape::Flake);
                           // At 60 flakes a second this limit is reached after about 3.3 seconds,
                           // unless flakes expire sooner.
                           particles.set_max_particles(200);
                           particles.emission().rate_over_time = 60;
                           particles.set_start_velocity({0, -2, 0});
                           particles.set_emitter_size({8, 0, 10});
                           finish.ConfettiParticles = confetti;
                           root.set_active(false);
                       }});
}

}  // namespace tg::content
