#pragma once
// What the solid buildings hide from a camera. A coarse depth picture of the view is drawn on
// the CPU from the nearest buildings' core boxes, and a draw whose bounds lie wholly behind
// it is skipped. Both sides err towards drawing: a box marks only the pixels it covers
// entirely, at the farthest depth it has in each, and a draw is hidden only when every pixel
// its screen rectangle touches lies in front of its nearest point.
#include <array>
#include <vector>

#include "engine/window/mat4.h"

namespace tg::gl {

// A model's solid core in its own space: nothing inside it is ever seen from outside.
struct OccluderBox {
    Vec3 min, max;
};

class OcclusionBuffer {
  public:
    static constexpr int kWidth = 160, kHeight = 90;
    static constexpr int kTile = 10;  // pixels a side of the tiles a test looks at first
    static constexpr int kTilesX = kWidth / kTile, kTilesY = kHeight / kTile;

    // Starts a perspective view: nothing hidden yet. The near distance is the camera's.
    void begin(const Mat4& view_proj, Vec3 camera_position, float near_clip);
    // Adds the box placed by `world`. A box the camera is inside adds nothing.
    void add_occluder(const OccluderBox& box, const Mat4& world);
    // Whether the box placed by `world` lies wholly behind what was added. Never for one that
    // reaches the camera's near distance.
    bool hides(const OccluderBox& box, const Mat4& world) const;
    bool empty() const { return occluders_ == 0; }
    int occluders() const { return occluders_; }
    // The farthest depth (metres from the camera) a pixel is covered to, infinite where
    // nothing covers it; x right and y up from the view's lower left corner.
    float depth_at(int x, int y) const { return depth_[index(x, y)]; }

  private:
    struct ScreenPoint {
        float x, y, inv_depth;
    };
    static constexpr std::size_t index(int x, int y) {
        return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
    }
    void fill_face(const std::array<Vec3, 4>& corners);
    void fill_convex(const std::vector<ScreenPoint>& polygon);
    void update_tiles(int x0, int y0, int x1, int y1) const;

    Mat4 view_proj_;
    Vec3 camera_{};
    float near_ = 0.1f;
    int occluders_ = 0;
    std::array<float, kWidth * kHeight> depth_{};
    // The farthest covered depth of each tile, brought up to date before a test.
    mutable std::array<float, kTilesX * kTilesY> tile_far_{};
    mutable bool tiles_stale_ = false;
    mutable int stale_x0_ = 0, stale_y0_ = 0, stale_x1_ = -1, stale_y1_ = -1;
    std::vector<ScreenPoint> clipped_;  // scratch
};

}  // namespace tg::gl
