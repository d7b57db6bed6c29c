/*
 * Plans a car's way through the lane graph as a chain of points and answers questions about what
 * lies ahead on it. A point's fields describe the stretch leading up to it: lane is the lane's
 * index, or -1 in a junction, where into is the lane beyond. update() moves segment_ to the
 * stretch the car is on and extends the way to the horizon by seeded random choices. The other
 * queries start from segment_, so update() must come first when the car has moved.
 */
#include "engine/traffic/lane_route.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tg::traffic {

namespace {

constexpr int kCurvePoints = 5;
constexpr std::size_t kKeepBehind = 8;  // passed points dropped in batches of this many

// Where the lines p0 + s d0 and p1 + t d1 meet in the ground plane, if they do.
std::optional<Vec3> meeting_point(Vec3 p0, Vec3 d0, Vec3 p1, Vec3 d1) {
    // The cross product of the two directions; near zero means parallel lines, and dividing by it
    // would throw the point far away.
    float denom = d0.x * d1.z - d0.z * d1.x;
    if (std::abs(denom) < 1e-4f) return std::nullopt;
    Vec3 w = p1 - p0;
    float s = (w.x * d1.z - w.z * d1.x) / denom;
    return p0 + d0 * s;
}

Vec3 bezier(Vec3 a, Vec3 c, Vec3 b, float t) {
    float u = 1 - t;
    // The curve leaves a towards c and reaches b coming from c, so with c at the corner it joins
    // both lanes without a kink.
    return a * (u * u) + c * (2 * u * t) + b * (t * t);
}

}  // namespace

float lane_length(const TrafficLane& lane) {
    return flat(lane.end - lane.start).length();
}

Vec3 lane_direction(const TrafficLane& lane) {
    return flat(lane.end - lane.start).normalized();
}

// The highest speed from which braking still ends behind a leader that brakes equally hard. With
// gap 14, standstill gap 2, leader speed 5 and braking 4, it is sqrt(25 + 2 * 4 * 12) = 11. Too
// small a gap makes the sum negative, and the answer is 0.
float safe_speed(float gap, float leader_speed, float braking, float standstill_gap) {
    float room = gap - standstill_gap;
    float v2 = leader_speed * leader_speed + 2 * braking * room;
    return v2 > 0 ? std::sqrt(v2) : 0.0f;
}

LaneRoute::LaneRoute(const TrafficLaneGraph& graph, int lane, std::uint64_t seed,
                     float cruise_speed, float turn_acceleration)
    : graph_(graph),
      choices_(seed),
      cruise_speed_(cruise_speed),
      turn_acceleration_(turn_acceleration) {
    const TrafficLane& l = graph_.lanes[lane];
    points_.push_back({l.start, lane, -1, -1, cruise_speed_});
    points_.push_back({l.end, lane, -1, -1, cruise_speed_});
}

void LaneRoute::append_lane(int lane) {
    points_.push_back({graph_.lanes[lane].end, lane, -1, -1, cruise_speed_});
}

// A curve from the end of one lane to the start of the next, through the corner where the
// two lanes' lines meet; a straight line when they run on (or cannot meet).
void LaneRoute::append_junction(int from, int to) {
    const TrafficLane& a = graph_.lanes[from];
    const TrafficLane& b = graph_.lanes[to];
    Vec3 d0 = lane_direction(a), d1 = lane_direction(b);
    const int junction = a.junction;
    auto corner = dot(d0, d1) < 0.9f ? meeting_point(a.end, d0, b.start, d1) : std::nullopt;
    // The corner must lie ahead of the first lane's end and before the second lane's start;
    // otherwise the curve would double back.
    if (!corner || dot(*corner - a.end, d0) <= 0 || dot(b.start - *corner, d1) <= 0) {
        points_.push_back({b.start, -1, junction, to, cruise_speed_});
        return;
    }
    float radius = std::min(flat(*corner - a.end).length(), flat(b.start - *corner).length());
    // Speed from sideways acceleration, v = sqrt(a * r), with the shorter leg to the corner as
    // radius: acceleration 3 and radius 12 give 6. std::clamp needs a cruise speed of at least 2
    // here.
    float limit = std::clamp(std::sqrt(turn_acceleration_ * radius), 2.0f, cruise_speed_);
    // Starts at 1 because the end of the first lane is already in the way; the last step gives t =
    // 1, the start of the next lane.
    for (int i = 1; i <= kCurvePoints; ++i) {
        Vec3 p = bezier(a.end, *corner, b.start, static_cast<float>(i) / kCurvePoints);
        points_.push_back({p, -1, junction, to, limit});
    }
}

// Distance along the segment from its first point, not clamped: negative before the start, more
// than the length past the end. Callers rely on both.
float LaneRoute::projection(Vec3 position, std::size_t segment) const {
    Vec3 a = flat(points_[segment].at), b = flat(points_[segment + 1].at);
    Vec3 ab = b - a;
    float len = ab.length();
    if (len < 1e-4f) return 0;
    return dot(flat(position) - a, ab) / len;
}

void LaneRoute::update(Vec3 position, float horizon) {
    // The last segment is never left, so points_[segment_ + 1] exists for the other methods.
    while (segment_ + 2 < points_.size()) {
        float len = flat(points_[segment_ + 1].at - points_[segment_].at).length();
        if (projection(position, segment_) < len) break;
        ++segment_;
    }
    if (segment_ >= kKeepBehind) {
        // The segment's own first point is kept and becomes index 0, so segment_ must be reset
        // with the erase.
        points_.erase(points_.begin(), points_.begin() + static_cast<long>(segment_));
        segment_ = 0;
    }
    while (length_ahead(position) < horizon) {
        const int last = points_.back().lane >= 0 ? points_.back().lane : points_.back().into;
        const auto& next = graph_.lanes[last].next;
        // A lane that leads nowhere ends the way short of the horizon; dead_end() reports it.
        if (next.empty()) break;
        std::uniform_int_distribution<std::size_t> pick(0, next.size() - 1);
        const int chosen = next[pick(choices_)];
        append_junction(last, chosen);
        append_lane(chosen);
    }
}

float LaneRoute::length_ahead(Vec3 position) const {
    float total = 0;
    for (std::size_t k = segment_; k + 1 < points_.size(); ++k) {
        total += flat(points_[k + 1].at - points_[k].at).length();
    }
    return total - std::max(0.0f, projection(position, segment_));
}

int LaneRoute::lane() const {
    const WayPoint& end = points_[segment_ + 1];
    return end.lane >= 0 ? end.lane : end.into;
}

bool LaneRoute::in_junction() const {
    return points_[segment_ + 1].lane < 0;
}

// Inside a junction lane() is already the lane beyond, so this is negative until the car reaches
// its start.
float LaneRoute::along_lane(Vec3 position) const {
    const TrafficLane& l = graph_.lanes[lane()];
    return dot(flat(position - l.start), lane_direction(l));
}

Vec3 LaneRoute::point_ahead(Vec3 position, float distance) const {
    float offset = std::max(0.0f, projection(position, segment_)) + distance;
    for (std::size_t k = segment_; k + 1 < points_.size(); ++k) {
        Vec3 a = points_[k].at, b = points_[k + 1].at;
        float len = flat(b - a).length();
        // On the last segment the point stops at the end of the way, however large the distance.
        if (offset <= len || k + 2 == points_.size()) {
            return len > 1e-4f ? lerp(a, b, std::min(offset / len, 1.0f)) : b;
        }
        offset -= len;
    }
    return points_.back().at;
}

// Finds the first stretch that passes within lateral of p, not the closest one, and returns the
// way distance to it. If the car is 3 along its segment and p lies beside 10, before is -3 and the
// result is 7.
std::optional<float> LaneRoute::distance_to(Vec3 position, Vec3 p, float lateral,
                                            float max_distance) const {
    const float start = projection(position, segment_);
    float before = -start;  // way distance from the car to the segment's first point
    for (std::size_t k = segment_; k + 1 < points_.size() && before <= max_distance; ++k) {
        Vec3 a = flat(points_[k].at), b = flat(points_[k + 1].at);
        float len = (b - a).length();
        if (len > 1e-4f) {
            float t = std::clamp(dot(flat(p) - a, b - a) / len, 0.0f, len);
            // On the car's own segment whatever lies beside or behind it is not ahead.
            bool ahead = k != segment_ || t > start;
            Vec3 nearest = a + (b - a) * (t / len);
            if (ahead && (flat(p) - nearest).length() <= lateral) {
                float d = before + t;
                return d <= max_distance ? std::optional<float>(d) : std::nullopt;
            }
        }
        before += len;
    }
    return std::nullopt;
}

// Covers the same segments that distance_to() examines for this distance, each to its full length.
// No sideways margin is included, so a search with a lateral limit must widen the box by it.
GroundBox LaneRoute::reach_box(Vec3 position, float max_distance) const {
    const Vec3 first = points_[segment_].at;
    GroundBox box{first.x, first.z, first.x, first.z};
    float before = -projection(position, segment_);
    for (std::size_t k = segment_; k + 1 < points_.size() && before <= max_distance; ++k) {
        const Vec3 b = points_[k + 1].at;
        box.min_x = std::min(box.min_x, b.x);
        box.max_x = std::max(box.max_x, b.x);
        box.min_z = std::min(box.min_z, b.z);
        box.max_z = std::max(box.max_z, b.z);
        before += flat(b - points_[k].at).length();
    }
    return box;
}

std::optional<JunctionAhead> LaneRoute::next_junction(Vec3 position) const {
    float before = -projection(position, segment_);
    for (std::size_t k = segment_; k + 1 < points_.size(); ++k) {
        const WayPoint& end = points_[k + 1];
        if (end.lane < 0) {
            if (k == segment_) return std::nullopt;  // already inside it
            // before is now the distance to the end of the lane leading in, which is where the
            // junction begins.
            return JunctionAhead{before, end.junction, points_[k].lane, end.into};
        }
        before += flat(end.at - points_[k].at).length();
    }
    return std::nullopt;
}

float LaneRoute::speed_allowed(Vec3 position, float braking, float max_distance) const {
    float allowed = points_[segment_ + 1].limit;
    float before = -projection(position, segment_);
    for (std::size_t k = segment_; k + 1 < points_.size() && before <= max_distance; ++k) {
        if (k > segment_) {
            float limit = points_[k + 1].limit;
            // A slower stretch ahead counts as a leader at its limit with no standstill gap: limit
            // 5, 12 away with braking 4, allows 11 now, and the value falls to 5 on arrival.
            allowed = std::min(allowed, safe_speed(std::max(before, 0.0f), limit, braking, 0));
        }
        before += flat(points_[k + 1].at - points_[k].at).length();
    }
    return allowed;
}

std::optional<float> LaneRoute::dead_end(Vec3 position, float max_distance) const {
    // Looks only at the last planned lane, so a dead end beyond the horizon given to update() is
    // not yet known.
    const int last = points_.back().lane >= 0 ? points_.back().lane : points_.back().into;
    if (!graph_.lanes[last].next.empty()) return std::nullopt;
    float left = length_ahead(position);
    return left <= max_distance ? std::optional<float>(left) : std::nullopt;
}

}  // namespace tg::traffic
