/*
 * Lays out a street grid from its settings and answers geometric questions about it. The
 * constructor clamps the grid size, then fills the buildings and the lanes; the other member
 * functions only read that data or compute from the settings. Block and road width add up to the
 * pitch, and crossings sit at multiples of it, so positions, lanes and street tests all derive
 * from that one spacing. A route starts as a list of adjacent crossings from street_route, which
 * lane_polyline turns into points to drive along and turn_at into turn directions.
 */
#include "content/gameplay/city.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tg::content {

namespace {

const Color kFacadeColors[] = {
    Color::rgba8(176, 164, 148), Color::rgba8(150, 160, 172), Color::rgba8(190, 178, 160),
    Color::rgba8(128, 118, 112), Color::rgba8(196, 190, 182), Color::rgba8(140, 150, 140),
    Color::rgba8(170, 130, 110), Color::rgba8(120, 132, 150),
};

}  // namespace

Vec3 heading_vector(Heading h) {
    switch (h) {
        case Heading::North:
            return {0, 0, 1};
        case Heading::East:
            return {1, 0, 0};
        case Heading::South:
            return {0, 0, -1};
        case Heading::West:
            return {-1, 0, 0};
    }
    return {0, 0, 1};
}

// The clamp has to come before both build steps, because they loop over settings_ and not over the
// argument. At least one block each way also means every lane has somewhere to continue.
CityLayout::CityLayout(const CitySettings& settings) : settings_(settings) {
    // The levels file is checked against the same limit; this keeps every other caller sane.
    settings_.cols = std::clamp(settings_.cols, 1, kMaxCityBlocks);
    settings_.rows = std::clamp(settings_.rows, 1, kMaxCityBlocks);
    place_buildings();
    build_lanes();
}

Vec3 CityLayout::crossing(Crossing c) const {
    return {c.col * pitch(), 0, c.row * pitch()};
}

// Both upper bounds are inclusive: 5 blocks in a row have 6 crossings, numbered 0 to 5.
bool CityLayout::valid(Crossing c) const {
    return c.col >= 0 && c.row >= 0 && c.col <= settings_.cols && c.row <= settings_.rows;
}

Vec3 CityLayout::min_corner() const {
    float margin = settings_.road * 0.5f + 20.0f;
    return {-margin, 0, -margin};
}

Vec3 CityLayout::max_corner() const {
    float margin = settings_.road * 0.5f + 20.0f;
    return {settings_.cols * pitch() + margin, 0, settings_.rows * pitch() + margin};
}

void CityLayout::place_buildings() {
    // One generator feeds the splits, heights and colours in turn, so adding, removing or
    // reordering a draw changes the buildings that follow for the same seed.
    std::mt19937_64 rng(settings_.seed);
    std::uniform_real_distribution<float> height(8.0f, 36.0f);
    std::uniform_int_distribution<int> split(1, 2);
    std::uniform_int_distribution<int> colour(0, std::size(kFacadeColors) - 1);
    const float inner = settings_.block - 2 * settings_.sidewalk;
    for (int col = 0; col < settings_.cols; ++col) {
        for (int row = 0; row < settings_.rows; ++row) {
            // Block centre lies half a pitch from its south-west crossing.
            Vec3 centre = crossing({col, row}) + Vec3{pitch() / 2, 0, pitch() / 2};
            int nx = split(rng), nz = split(rng);
            float gap = 2.0f;
            // With the default sizes inner is 50, so a split in two gives (50 - 2) / 2 = 24 metres
            // each, centred 13 metres either side of the block's centre.
            float w = (inner - gap * (nx - 1)) / nx;
            float d = (inner - gap * (nz - 1)) / nz;
            for (int ix = 0; ix < nx; ++ix) {
                for (int iz = 0; iz < nz; ++iz) {
                    float h = height(rng);
                    float x = centre.x - inner / 2 + w / 2 + ix * (w + gap);
                    float z = centre.z - inner / 2 + d / 2 + iz * (d + gap);
                    buildings_.push_back(
                        {{x, h / 2, z}, {w / 2, h / 2, d / 2}, kFacadeColors[colour(rng)]});
                }
            }
        }
    }
}

// Columns are compared first, so a diagonal pair counts as east or west, and equal crossings fall
// through to South. Callers should pass neighbours on the grid.
Heading CityLayout::heading_between(Crossing from, Crossing to) {
    if (to.col > from.col) return Heading::East;
    if (to.col < from.col) return Heading::West;
    if (to.row > from.row) return Heading::North;
    return Heading::South;
}

Quat CityLayout::heading_rotation(Heading h) {
    switch (h) {
        case Heading::North:
            return Quat::euler(0, 0, 0);
        case Heading::East:
            return Quat::euler(0, 90, 0);
        case Heading::South:
            return Quat::euler(0, 180, 0);
        case Heading::West:
            return Quat::euler(0, 270, 0);
    }
    return Quat::identity();
}

// By default, going north from (0, 0) with along = 0 gives (3.5, 0, 7): half the road past the
// crossing's centre and one lane offset to the right.
Vec3 CityLayout::lane_point(Crossing from, Crossing to, float along) const {
    Vec3 f = heading_vector(heading_between(from, to));
    Vec3 base = crossing(from) + f * (settings_.road * 0.5f + along);
    return base + right_of(f) * settings_.lane_offset;
}

void CityLayout::build_lanes() {
    const Crossing steps[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int col = 0; col <= settings_.cols; ++col) {
        for (int row = 0; row <= settings_.rows; ++row) {
            for (auto s : steps) {
                Crossing from{col, row}, to{col + s.col, row + s.row};
                if (!valid(to)) continue;
                Lane lane{from, to, heading_between(from, to), {}, {}, {}};
                float length = pitch() - settings_.road;
                lane.start = lane_point(from, to, 0);
                lane.end = lane_point(from, to, length);
                lanes_.push_back(lane);
            }
        }
    }
    // Links are indices into lanes_, so they need a second pass once every lane is in place;
    // reordering lanes_ afterwards would break them.
    for (auto& lane : lanes_) {
        for (std::size_t j = 0; j < lanes_.size(); ++j) {
            const Lane& other = lanes_[j];
            // Continue from the crossing we arrive at, never straight back.
            if (other.from == lane.to && !(other.to == lane.from)) {
                lane.next.push_back(static_cast<int>(j));
            }
        }
    }
}

std::optional<int> CityLayout::lane_between(Crossing from, Crossing to) const {
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        if (lanes_[i].from == from && lanes_[i].to == to) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::vector<Crossing> CityLayout::street_route(Crossing from, Crossing to,
                                               const std::vector<Crossing>& via) const {
    std::vector<Crossing> route{from};
    std::vector<Crossing> stops = via;
    stops.push_back(to);
    // Each stop is reached column first, then row: (0, 0) to (2, 1) passes (1, 0) and (2, 0). A
    // stop equal to the current crossing adds nothing, so the route holds no repeats in a row.
    for (Crossing stop : stops) {
        Crossing at = route.back();
        while (at.col != stop.col) {
            at.col += stop.col > at.col ? 1 : -1;
            route.push_back(at);
        }
        while (at.row != stop.row) {
            at.row += stop.row > at.row ? 1 : -1;
            route.push_back(at);
        }
    }
    return route;
}

std::vector<Vec3> CityLayout::lane_polyline(const std::vector<Crossing>& route) const {
    std::vector<Vec3> points;
    if (route.size() < 2) return points;
    const float length = pitch() - settings_.road;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        Vec3 a = lane_point(route[i], route[i + 1], 0);
        Vec3 b = lane_point(route[i], route[i + 1], length);
        if (i == 0) points.push_back(a);
        points.push_back(a + (b - a) * 0.5f);
        points.push_back(b);
        if (i + 2 < route.size()) {
            // Round the turn with a point inside the crossing where both lanes meet.
            Vec3 next_start = lane_point(route[i + 1], route[i + 2], 0);
            Vec3 f1 = (b - a).normalized();
            Vec3 f2 = (lane_point(route[i + 1], route[i + 2], length) - next_start).normalized();
            // Perpendicular lanes have a dot product of 0 and get the two extra points; straight
            // on gives 1 and skips them. North then east at (0, 1) has b = (3.5, 0, 63),
            // next_start = (7, 0, 66.5) and corner = (3.5, 0, 66.5), so the added points are (3.5,
            // 0, 65.1) and (4.9, 0, 66.5).
            if (dot(f1, f2) < 0.5f) {
                // Corner: intersection of the two lane lines.
                Vec3 corner{std::abs(f1.x) > 0.5f ? next_start.x : b.x, 0,
                            std::abs(f1.z) > 0.5f ? next_start.z : b.z};
                points.push_back(lerp(b, corner, 0.6f));
                points.push_back(lerp(next_start, corner, 0.6f));
            }
            points.push_back(next_start);
        }
    }
    return points;
}

bool CityLayout::on_street(Vec3 p) const {
    const float half = settings_.road * 0.5f;
    // Measures the distance to the nearest street centre line: at 75 with a pitch of 70 the line
    // is 70, and 5 is within the half width of 7. The lines repeat without end, hence the separate
    // bounds check below.
    auto near_line = [&](float v) {
        float k = std::round(v / pitch());
        return std::abs(v - k * pitch()) <= half;
    };
    Vec3 lo = crossing({0, 0}), hi = crossing({settings_.cols, settings_.rows});
    bool inside =
        p.x >= lo.x - half && p.x <= hi.x + half && p.z >= lo.z - half && p.z <= hi.z + half;
    return inside && (near_line(p.x) || near_line(p.z));
}

// The first and last crossings have no turn and give 0, as does an index past the end.
int turn_at(const std::vector<Crossing>& route, std::size_t index) {
    if (index == 0 || index + 1 >= route.size()) return 0;
    Crossing a = route[index - 1], b = route[index], c = route[index + 1];
    int dx1 = b.col - a.col, dz1 = b.row - a.row;
    int dx2 = c.col - b.col, dz2 = c.row - b.row;
    int cross_y = dz1 * dx2 - dx1 * dz2;  // y of (d1 x d2) with x east, z north
    // Heading north (dz1 = 1) then east (dx2 = 1) is a right turn: cross_y = 1.
    return cross_y > 0 ? -1 : (cross_y < 0 ? 1 : 0);
}

}  // namespace tg::content
