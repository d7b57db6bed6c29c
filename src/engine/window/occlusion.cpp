/*
 * Draws the solid boxes of large objects into a small depth image on the CPU and tells whether
 * another box lies wholly behind them. Each frame begins with begin(), then add_occluder() fills
 * the sides that face the camera, and hides() compares a box's nearest depth with the pixels it
 * touches, first by tile and then one by one. Depths are clip-space w. Rounding leans towards
 * "visible" throughout: occluders mark only pixels they cover entirely, at their farthest depth
 * there, while tested boxes count each pixel they touch. Although const, hides() refreshes the
 * tiles.
 */
#include "engine/window/occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tg::gl {

namespace {

// Depth of a pixel no occluder covers. Infinity is not below a finite threshold, so such a pixel
// keeps a box visible.
constexpr float kFar = std::numeric_limits<float>::infinity();

// A point after projection but before the division by w, so that it can still be clipped where w
// is near zero or negative.
struct Clip {
    float x, y, z, w;
};

Clip to_clip(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3),
            m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3)};
}

// Blends before the division by w, where edges are still straight and evenly spaced, so the cut
// point lies on the edge.
Clip lerp(const Clip& a, const Clip& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
}

// Corner i of a box: bit 0 picks x, bit 1 y and bit 2 z (clear: the minimum).
Vec3 corner(const OccluderBox& box, int i) {
    return {i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
            i & 4 ? box.max.z : box.min.z};
}

// How much nearer than its nearest point a draw's bounds must be covered everywhere to count
// as hidden: a margin for the coarse depths' rounding.
float hidden_threshold(float nearest) {
    // At a distance of 100 the margin is 0.1 + 0.1, giving 99.8; at 10 it is 0.1 + 0.01, giving
    // 9.89.
    return nearest - 0.1f - nearest * 1e-3f;
}

}  // namespace

void OcclusionBuffer::begin(const Mat4& view_proj, Vec3 camera_position, float near_clip) {
    view_proj_ = view_proj;
    camera_ = camera_position;
    // Kept above zero because points that pass the near test are divided by their w.
    near_ = std::max(near_clip, 1e-3f);
    occluders_ = 0;
    depth_.fill(kFar);
    // Tiles and pixels are both reset to empty, so they agree and nothing is stale.
    tile_far_.fill(kFar);
    tiles_stale_ = false;
}

void OcclusionBuffer::add_occluder(const OccluderBox& box, const Mat4& world) {
    std::array<Vec3, 8> at{};
    Vec3 centre{};
    for (int i = 0; i < 8; ++i) {
        at[static_cast<std::size_t>(i)] = world.transform_point(corner(box, i));
        centre += at[static_cast<std::size_t>(i)] * 0.125f;
    }
    bool any = false;
    // Each face faces the camera when the camera is on its outer side; from inside the box
    // none does, and it hides nothing.
    for (int axis = 0; axis < 3; ++axis) {
        // The bits of the two other axes. For y, u is 4 and v is 1, so the upper side (base 2)
        // visits corners 2, 6, 7, 3: round the rim, without crossing the middle.
        const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
        for (int side = 0; side < 2; ++side) {
            const int base = side ? 1 << axis : 0;
            const std::array<Vec3, 4> face{
                at[static_cast<std::size_t>(base)], at[static_cast<std::size_t>(base | u)],
                at[static_cast<std::size_t>(base | u | v)], at[static_cast<std::size_t>(base | v)]};
            const Vec3 face_centre = (face[0] + face[1] + face[2] + face[3]) * 0.25f;
            // The line from the box's centre to the face's centre serves as the outward direction.
            // With the centre at 0, a face at x = 2 and the camera at x = 10, it gives (2 - 10) *
            // 2 = -16 and the face is drawn; the face at -2 gives 24 and is skipped.
            if (dot(face_centre - camera_, face_centre - centre) >= 0) continue;
            fill_face(face);
            any = true;
        }
    }
    if (any) ++occluders_;
}

// Clips the face to the camera's near distance and fills what is left.
void OcclusionBuffer::fill_face(const std::array<Vec3, 4>& corners) {
    std::array<Clip, 4> clip{};
    for (std::size_t i = 0; i < 4; ++i) clip[i] = to_clip(view_proj_, corners[i]);
    clipped_.clear();
    for (std::size_t i = 0; i < 4; ++i) {
        const Clip& a = clip[i];
        const Clip& b = clip[(i + 1) % 4];
        // Clipping works on w, the depth in front of the camera. Cutting one corner off a
        // four-sided face leaves five points at most.
        const bool a_in = a.w >= near_, b_in = b.w >= near_;
        auto add = [&](const Clip& c) {
            clipped_.push_back(
                {(c.x / c.w * 0.5f + 0.5f) * kWidth, (c.y / c.w * 0.5f + 0.5f) * kHeight, 1 / c.w});
        };
        if (a_in) add(a);
        // The edge crosses the near distance, so the two w differ and the division holds. From w =
        // 3 to w = -1 with a near distance of 1, t is (1 - 3) / (-1 - 3) = 0.5, and the new point
        // has w = 1.
        if (a_in != b_in) add(lerp(a, b, (near_ - a.w) / (b.w - a.w)));
    }
    if (clipped_.size() >= 3) fill_convex(clipped_);
}

// Marks the pixels the polygon covers entirely with its farthest depth over each, where that
// is nearer than what they hold.
void OcclusionBuffer::fill_convex(const std::vector<ScreenPoint>& p) {
    const std::size_t n = p.size();
    // Twice the signed area. Its sign tells which way round the points run, so the edge tests work
    // for both; a polygon seen edge-on is dropped.
    float area2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ScreenPoint &a = p[i], &b = p[(i + 1) % n];
        area2 += a.x * b.y - b.x * a.y;
    }
    if (std::abs(area2) < 1e-4f) return;
    const float sign = area2 > 0 ? 1.0f : -1.0f;

    // Inverse depth is linear across the screen: fit its plane to the largest triangle.
    std::size_t best = 1;
    float best_area = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float a = std::abs((p[i].x - p[0].x) * (p[i + 1].y - p[0].y) -
                                 (p[i + 1].x - p[0].x) * (p[i].y - p[0].y));
        if (a > best_area) best_area = a, best = i;
    }
    const ScreenPoint &q0 = p[0], &q1 = p[best], &q2 = p[best + 1];
    const float det = (q1.x - q0.x) * (q2.y - q0.y) - (q2.x - q0.x) * (q1.y - q0.y);
    if (std::abs(det) < 1e-6f) return;
    // Solves for the plane's slopes across x and y from the differences along two sides of the
    // chosen triangle. The largest triangle keeps the divisor far from zero.
    const float da = q1.inv_depth - q0.inv_depth, db = q2.inv_depth - q0.inv_depth;
    const float plane_a = (da * (q2.y - q0.y) - db * (q1.y - q0.y)) / det;
    const float plane_b = ((q1.x - q0.x) * db - (q2.x - q0.x) * da) / det;
    const float plane_c = q0.inv_depth - plane_a * q0.x - plane_b * q0.y;
    // Half a pixel of slope in each direction: taking it from the value at the centre gives the
    // lowest inverse depth in the pixel, and so the farthest depth.
    const float plane_slack = 0.5f * (std::abs(plane_a) + std::abs(plane_b));

    float min_x = kFar, max_x = -kFar, min_y = kFar, max_y = -kFar;
    for (const ScreenPoint& s : p) {
        min_x = std::min(min_x, s.x), max_x = std::max(max_x, s.x);
        min_y = std::min(min_y, s.y), max_y = std::max(max_y, s.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(min_y)));
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::ceil(max_y)) - 1);
    const float row_x0 = std::max(0.0f, std::floor(min_x));
    const float row_x1 = std::min(float(kWidth - 1), std::ceil(max_x) - 1);
    if (y0 > y1 || row_x0 > row_x1) return;
    int touched_x0 = kWidth, touched_x1 = -1, touched_y0 = kHeight, touched_y1 = -1;
    for (int y = y0; y <= y1; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        // The pixels whose whole square lies inside every edge: a span, the polygon being
        // convex. An edge's lowest value over a square is its centre's less half its slopes.
        float lo = row_x0, hi = row_x1;
        for (std::size_t i = 0; i < n && lo <= hi; ++i) {
            const ScreenPoint &a = p[i], &b = p[(i + 1) % n];
            // Scaled by the sign so that ea * x + eb * y + ec is positive inside the polygon.
            const float ea = -(b.y - a.y) * sign, eb = (b.x - a.x) * sign;
            const float ec = -(ea * a.x + eb * a.y);
            const float rest = eb * cy + ec - 0.5f * (std::abs(ea) + std::abs(eb));
            // ea * (x + 0.5) + rest >= 0
            if (ea > 0) {
                // With ea = 2 and rest = -5, x + 0.5 must be at least 2.5, so the span starts at
                // pixel 2.
                lo = std::max(lo, std::ceil(-rest / ea - 0.5f));
            } else if (ea < 0) {
                hi = std::min(hi, std::floor(-rest / ea - 0.5f));
            } else if (rest < 0) {
                // A level edge accepts or refuses the whole row; this empties the span.
                hi = lo - 1;
            }
        }
        if (lo > hi) continue;
        // The ends stay floats until here, when both lie within the clamped row, so the casts
        // cannot overflow.
        const int x0 = static_cast<int>(lo), x1 = static_cast<int>(hi);
        for (int x = x0; x <= x1; ++x) {
            const float inv =
                plane_a * (static_cast<float>(x) + 0.5f) + plane_b * cy + plane_c - plane_slack;
            // An inverse depth of zero or less has no distance to store, so the pixel keeps what
            // it holds.
            if (inv <= 0) continue;
            float& d = depth_[index(x, y)];
            d = std::min(d, 1 / inv);
        }
        touched_x0 = std::min(touched_x0, x0), touched_x1 = std::max(touched_x1, x1);
        touched_y0 = std::min(touched_y0, y), touched_y1 = std::max(touched_y1, y);
    }
    if (touched_x1 < 0) return;
    // Only the rectangle changed since the last refresh needs new tiles; later faces widen it.
    if (!tiles_stale_) {
        stale_x0_ = touched_x0, stale_x1_ = touched_x1;
        stale_y0_ = touched_y0, stale_y1_ = touched_y1;
    } else {
        stale_x0_ = std::min(stale_x0_, touched_x0), stale_x1_ = std::max(stale_x1_, touched_x1);
        stale_y0_ = std::min(stale_y0_, touched_y0), stale_y1_ = std::max(stale_y1_, touched_y1);
    }
    tiles_stale_ = true;
}

// Takes inclusive pixel bounds and recomputes every tile they touch, in full. Whole tiles are
// read, so the buffer's sides must be multiples of kTile.
void OcclusionBuffer::update_tiles(int x0, int y0, int x1, int y1) const {
    for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty)
        for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
            float far = 0;
            for (int y = ty * kTile; y < (ty + 1) * kTile; ++y)
                for (int x = tx * kTile; x < (tx + 1) * kTile; ++x)
                    far = std::max(far, depth_[index(x, y)]);
            tile_far_[static_cast<std::size_t>(ty * kTilesX + tx)] = far;
        }
}

bool OcclusionBuffer::hides(const OccluderBox& box, const Mat4& world) const {
    if (occluders_ == 0) return false;
    float nearest = kFar;
    float min_x = kFar, max_x = -kFar, min_y = kFar, max_y = -kFar;
    const Mat4 to_view = view_proj_ * world;
    for (int i = 0; i < 8; ++i) {
        const Clip c = to_clip(to_view, corner(box, i));
        if (!(c.w >= near_)) return false;  // reaches the camera (or is not a number)
        const float x = (c.x / c.w * 0.5f + 0.5f) * kWidth;
        const float y = (c.y / c.w * 0.5f + 0.5f) * kHeight;
        nearest = std::min(nearest, c.w);
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    // No pixel can vouch for a box outside the picture, so it is not called hidden.
    if (max_x < 0 || max_y < 0 || min_x >= kWidth || min_y >= kHeight) return false;
    const int x0 = std::max(0, static_cast<int>(std::floor(min_x)));
    // Rounds outwards to include partly touched pixels: from 3.7 to 6.2 the box tests pixels 3 to
    // 6.
    const int x1 = std::min(kWidth - 1, static_cast<int>(std::floor(max_x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(min_y)));
    const int y1 = std::min(kHeight - 1, static_cast<int>(std::floor(max_y)));
    // Put off until a test needs it, so many occluders added in a row cost one refresh.
    if (tiles_stale_) {
        update_tiles(stale_x0_, stale_y0_, stale_x1_, stale_y1_);
        tiles_stale_ = false;
    }
    const float threshold = hidden_threshold(nearest);
    for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty)
        for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
            // If even the tile's farthest pixel is near enough, the whole tile covers the box.
            // Otherwise that pixel may lie outside the box's rectangle, so the ones inside it are
            // checked singly.
            if (tile_far_[static_cast<std::size_t>(ty * kTilesX + tx)] < threshold) continue;
            const int px1 = std::min(x1, tx * kTile + kTile - 1);
            const int py1 = std::min(y1, ty * kTile + kTile - 1);
            for (int y = std::max(y0, ty * kTile); y <= py1; ++y)
                for (int x = std::max(x0, tx * kTile); x <= px1; ++x)
                    if (!(depth_[index(x, y)] < threshold)) return false;
        }
    return true;
}

}  // namespace tg::gl
