#pragma once
// The navigation mesh of a level, built once from its walkable ground (Recast) and queried
// for paths and nearest points (Detour). One tile covers the whole level.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace tg::nav {

// A volume whose ground is taken out of the mesh: a building's footprint, up to its roof.
struct NavBox {
    Vec3 min;
    Vec3 max;
};

struct NavBuildInput {
    std::vector<Vec3> vertices;
    std::vector<int> indices;  // three per triangle; walkable faces have cross(b - a, c - a).y > 0
    std::vector<NavBox> removed;
};

// Sizes in metres; the defaults suit people walking a city.
struct NavConfig {
    float agent_radius = 0.6f;
    float agent_height = 2.0f;
    float agent_climb = 0.9f;
    float max_slope_deg = 45.0f;
    float cell_size = 0.3f;
    float cell_height = 0.2f;
    // 0: border edges are never split. Splitting them every 12 m makes a city grid 3.5 times
    // as many polygons and its paths 3.5 times as slow, for no better path on flat streets.
    float max_edge_length = 0.0f;
    float max_simplification_error = 1.3f;
    int min_region_cells = 8 * 8;
    int merge_region_cells = 20 * 20;
    float detail_sample_cells = 6.0f;
    int max_search_nodes = 4096;
    int max_path_polygons = 2048;
    int max_corners = 256;
    Vec3 path_end_extents{2, 4, 2};  // how far off the mesh a path may start or end
};

struct NavPath {
    std::vector<Vec3> corners;  // start, turns, end; empty when there is no path at all
    bool complete = false;      // false: the corners end where the mesh comes nearest the goal
};

class NavMesh {
  public:
    // Null, with the reason in *error, when the input is unusable or the build fails.
    static std::unique_ptr<NavMesh> build(const NavBuildInput& input, const NavConfig& config = {},
                                          std::string* error = nullptr);
    // The built mesh as bytes, to be kept on disk and made into the same mesh again.
    std::string tile_bytes() const;
    // A mesh from tile_bytes' output. Null, with the reason in *error, when the bytes are not
    // a whole tile of this build (cut short, or sizes that do not add up).
    static std::unique_ptr<NavMesh> from_tile_bytes(std::string_view bytes,
                                                    const NavConfig& config = {},
                                                    std::string* error = nullptr);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    NavPath find_path(Vec3 from, Vec3 to) const;
    // Reuses `out` (for callers that ask every step). False when no corner was found.
    bool find_path(Vec3 from, Vec3 to, NavPath& out) const;
    // The nearest point of the mesh no further than max_distance (straight-line), if any.
    std::optional<Vec3> nearest_point(Vec3 point, float max_distance) const;

    int polygon_count() const;
    const NavConfig& config() const { return config_; }
    dtNavMesh& detour_mesh() const { return *mesh_; }

  private:
    struct Buffers;
    NavMesh(const NavConfig& config, dtNavMesh* mesh, dtNavMeshQuery* query);
    static std::unique_ptr<NavMesh> with_query(const NavConfig& config, dtNavMesh* mesh,
                                               std::string* error);

    NavConfig config_;
    dtNavMesh* mesh_;
    dtNavMeshQuery* query_;
    std::unique_ptr<Buffers> buffers_;
};

}  // namespace tg::nav
