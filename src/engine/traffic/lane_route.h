#pragma once
// The way one traffic car drives: a polyline through the lanes it has chosen so far, with a
// curve through each junction, extended lane by lane as it goes. All distances are measured
// in the ground plane.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "platform/math.h"
#include "platform/traffic.h"

namespace tg::traffic {

// The end of one stretch of the way: the stretch before `at` lies on `lane`, or (lane -1)
// crosses `junction` into lane `into`. `limit` is the fastest the stretch may be driven.
struct WayPoint {
    Vec3 at;
    int lane = -1;
    int junction = -1;
    int into = -1;
    float limit = 0;
};

// A junction the car will cross next: how far it is to its entry (the end of the car's lane),
// from which lane into which.
struct JunctionAhead {
    float distance = 0;
    int junction = -1;
    int from_lane = -1;
    int to_lane = -1;
};

// A rectangle of the ground plane (x and z).
struct GroundBox {
    float min_x, min_z, max_x, max_z;
    bool within(Vec3 p, float margin) const {
        return p.x >= min_x - margin && p.x <= max_x + margin && p.z >= min_z - margin &&
               p.z <= max_z + margin;
    }
};

// On the ground plane (height dropped).
constexpr Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}
float lane_length(const TrafficLane& lane);
Vec3 lane_direction(const TrafficLane& lane);

class LaneRoute {
  public:
    LaneRoute(const TrafficLaneGraph& graph, int lane, std::uint64_t seed, float cruise_speed,
              float turn_acceleration);

    // Moves on past the points the car at `position` has passed and makes sure the way
    // reaches at least `horizon` metres ahead (unless it runs into a lane nothing follows).
    void update(Vec3 position, float horizon);

    int lane() const;  // the lane driven, or entered next while in a junction
    bool in_junction() const;
    // Metres from the start of the lane driven (meaningful when not in a junction).
    float along_lane(Vec3 position) const;
    // The point `distance` metres further along the way than where the car is.
    Vec3 point_ahead(Vec3 position, float distance) const;
    // Path distance from the car to where `p` lies on the way, if p is within `lateral` of
    // it and no further than `max_distance` ahead.
    std::optional<float> distance_to(Vec3 position, Vec3 p, float lateral,
                                     float max_distance) const;
    // Holds every stretch of the way `distance_to` looks along: a point further than `lateral`
    // outside it is never within `lateral` of the way.
    GroundBox reach_box(Vec3 position, float max_distance) const;
    std::optional<JunctionAhead> next_junction(Vec3 position) const;
    // The fastest speed now that still lets the car slow to every corner's limit ahead.
    float speed_allowed(Vec3 position, float braking, float max_distance) const;
    // Metres from the car to the end of the way, when the way ends (a dead end) within reach.
    std::optional<float> dead_end(Vec3 position, float max_distance) const;

    const std::vector<WayPoint>& points() const { return points_; }
    std::size_t segment() const { return segment_; }

  private:
    void append_lane(int lane);
    void append_junction(int from, int to);
    float projection(Vec3 position, std::size_t segment) const;  // metres along a segment
    float length_ahead(Vec3 position) const;

    const TrafficLaneGraph& graph_;
    std::vector<WayPoint> points_;
    std::size_t segment_ = 0;  // the car is between points_[segment_] and points_[segment_ + 1]
    std::mt19937_64 choices_;
    float cruise_speed_;
    float turn_acceleration_;
};

// The fastest speed from which a car braking at `braking` stops `standstill_gap` short of an
// obstacle `gap` metres ahead that moves on at `leader_speed` and can brake as hard.
float safe_speed(float gap, float leader_speed, float braking, float standstill_gap);

}  // namespace tg::traffic
