#pragma once
// The city the levels are played in: a grid of blocks with buildings, two-way streets with
// sidewalks, the lane graph the traffic drives on and the routes the levels guide along.
// Everything here is plain data built deterministically from a seed; scene builders turn it
// into objects, colliders, the navigation mesh and road markings.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math.h"

namespace tg::content {

// An intersection of the street grid, by column (x) and row (z).
struct Crossing {
    int col = 0;
    int row = 0;
    bool operator==(const Crossing&) const = default;
};

enum class Heading { North, East, South, West };  // +z, +x, -z, -x

struct Building {
    Vec3 center;        // centre of the box, on the ground plane plus half its height
    Vec3 half_extents;  // axis-aligned
    Color color;
};

// A directed lane of one street segment, from one crossing towards the next. Traffic drives
// on the right: the lane lies `lane_offset` to the right of the street's centre line.
struct Lane {
    Crossing from;
    Crossing to;
    Heading heading;
    Vec3 start;             // where the lane leaves the crossing box of `from`
    Vec3 end;               // where it enters the crossing box of `to`
    std::vector<int> next;  // lanes that continue from `to` (straight, left, right turns)
};

// A city larger than this on a side takes too long to build and to draw on a phone.
inline constexpr int kMaxCityBlocks = 20;

struct CitySettings {
    int cols = 5;           // blocks along x
    int rows = 5;           // blocks along z
    float block = 56.0f;    // block side, sidewalks included
    float road = 14.0f;     // street width, kerb to kerb
    float sidewalk = 3.0f;  // inside each block edge
    float lane_offset = 3.5f;
    std::uint64_t seed = 7;
};

class CityLayout {
  public:
    explicit CityLayout(const CitySettings& settings = {});

    const CitySettings& settings() const { return settings_; }
    float pitch() const { return settings_.block + settings_.road; }
    // Centre of a crossing. Crossings run from (0, 0) to (cols, rows).
    Vec3 crossing(Crossing c) const;
    bool valid(Crossing c) const;
    // The world rectangle of the city: min and max corners on the ground.
    Vec3 min_corner() const;
    Vec3 max_corner() const;

    const std::vector<Building>& buildings() const { return buildings_; }
    const std::vector<Lane>& lanes() const { return lanes_; }
    std::optional<int> lane_between(Crossing from, Crossing to) const;

    // A point on the right-hand lane of the street from `from` towards `to` (adjacent
    // crossings), `along` metres after leaving `from`'s crossing box, and the heading there.
    Vec3 lane_point(Crossing from, Crossing to, float along) const;
    static Quat heading_rotation(Heading h);
    static Heading heading_between(Crossing from, Crossing to);

    // Crossings of the shortest street route (x first, then z, or as given by `via`).
    std::vector<Crossing> street_route(Crossing from, Crossing to,
                                       const std::vector<Crossing>& via = {}) const;
    // Points along the right-hand lane of a route of adjacent crossings, with corner points
    // rounded through each turn.
    std::vector<Vec3> lane_polyline(const std::vector<Crossing>& route) const;

    // Is the point on a street (between kerbs, crossings included)?
    bool on_street(Vec3 p) const;

  private:
    void place_buildings();
    void build_lanes();

    CitySettings settings_;
    std::vector<Building> buildings_;
    std::vector<Lane> lanes_;
};

// Unit vector of a heading, and the direction to the right of a forward direction (looking
// down with +x east and +z north).
Vec3 heading_vector(Heading h);
inline Vec3 right_of(Vec3 forward) {
    return {forward.z, 0, -forward.x};
}

// Turns of a route: +1 left, -1 right, 0 straight, per inner crossing.
int turn_at(const std::vector<Crossing>& route, std::size_t index);

}  // namespace tg::content
