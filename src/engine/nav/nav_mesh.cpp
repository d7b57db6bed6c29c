/*
 * Turns walkable triangles into a Detour mesh and answers path and nearest point queries on it. A
 * build checks its input, rasterises the ground into a height field, cuts out the removed boxes,
 * shrinks what is left by the agent's radius, traces it into polygons and packs those into one
 * tile. That tile can be copied out as bytes and loaded again, skipping the Recast stages. Both
 * routes end in with_query, which attaches the search object. Queries share that object and one
 * set of buffers even though they are const, so calls on one mesh must not overlap.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tg::nav {
namespace {

// Detour stores at most six vertices for each polygon, so this cannot be raised on its own.
constexpr int kVertsPerPoly = 6;
constexpr unsigned short kWalkFlag = 1;  // polygons with no flag are invisible to queries

bool fail(std::string* error, const std::string& message) {
    if (error) *error = "navigation: " + message;
    return false;
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Runs before any Recast call, since the later stages index the vertices without checking. The
// first test also rules out an empty vertex list, as any index would then be out of range.
bool usable(const NavBuildInput& in, const NavConfig& c, std::string* error) {
    if (in.indices.empty() || in.indices.size() % 3 != 0) {
        return fail(error, "the ground needs whole triangles");
    }
    for (int i : in.indices) {
        if (i < 0 || static_cast<size_t>(i) >= in.vertices.size()) {
            return fail(error, "a triangle names a vertex that does not exist");
        }
    }
    for (Vec3 v : in.vertices) {
        if (!finite(v)) return fail(error, "vertices must be finite");
    }
    for (const NavBox& b : in.removed) {
        if (!finite(b.min) || !finite(b.max)) return fail(error, "removed boxes must be finite");
    }
    // Written as negated comparisons so that NaN fails too. A path needs room for two corners, its
    // start and its end.
    if (!(c.cell_size > 0) || !(c.cell_height > 0) || !(c.agent_height > 0) ||
        !(c.agent_radius >= 0) || !(c.agent_climb >= 0) || c.max_search_nodes <= 0 ||
        c.max_path_polygons <= 0 || c.max_corners < 2) {
        return fail(error, "cell sizes, agent sizes and query limits must be positive");
    }
    return true;
}

// Older releases of the library (the browser build's) return nothing from rasterising and
// report a failure only in their log; there the triangles count as rasterised.
template <typename... Args>
bool rasterize_triangles(Args&&... args) {
    // The branch not taken is discarded at compile time; an ordinary if would not compile where
    // the call returns void.
    if constexpr (std::is_void_v<decltype(rcRasterizeTriangles(std::forward<Args>(args)...))>) {
        rcRasterizeTriangles(std::forward<Args>(args)...);
        return true;
    } else {
        return rcRasterizeTriangles(std::forward<Args>(args)...);
    }
}

// The stages of one build, freed together whatever happens.
struct Stages {
    // False turns the library's logging and timers off.
    rcContext context{false};
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();

    // The free functions accept null, which covers both a failed allocation and a stage released
    // early.
    ~Stages() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

// Converts metres to whole cells, rounding to the cautious side: height and radius up, climb down.
// With the defaults, height is 2.0 / 0.2 = 10 cells, radius 0.6 / 0.3 = 2, and climb 0.9 / 0.2 =
// 4.5 becomes 4.
rcConfig recast_config(const NavConfig& c) {
    rcConfig r{};
    r.cs = c.cell_size;
    r.ch = c.cell_height;
    r.walkableSlopeAngle = c.max_slope_deg;
    r.walkableHeight = static_cast<int>(std::ceil(c.agent_height / c.cell_height));
    r.walkableClimb = static_cast<int>(std::floor(c.agent_climb / c.cell_height));
    r.walkableRadius = static_cast<int>(std::ceil(c.agent_radius / c.cell_size));
    r.maxEdgeLen = static_cast<int>(c.max_edge_length / c.cell_size);
    r.maxSimplificationError = c.max_simplification_error;
    r.minRegionArea = c.min_region_cells;
    r.mergeRegionArea = c.merge_region_cells;
    r.maxVertsPerPoly = kVertsPerPoly;
    // Recast takes this distance in world units, so 6 cells of 0.3 become 1.8 metres.
    r.detailSampleDist = c.detail_sample_cells * c.cell_size;
    r.detailSampleMaxError = c.cell_height;
    return r;
}

bool rasterize(Stages& s, rcConfig& r, const NavBuildInput& in, std::string* error) {
    const float* verts = &in.vertices.front().x;
    int nv = static_cast<int>(in.vertices.size());
    int nt = static_cast<int>(in.indices.size() / 3);
    rcCalcBounds(verts, nv, r.bmin, r.bmax);
    // Adds the agent's height above the highest vertex, 10 * 0.2 = 2 metres by default. Flat
    // ground, whose bounds have no height, still gets a field with some.
    r.bmax[1] += r.walkableHeight * r.ch;
    // Must follow the bounds: it fills in the grid's width and height, which the height field
    // needs. Ground 300 metres wide at 0.3 makes 1000 cells.
    rcCalcGridSize(r.bmin, r.bmax, r.cs, &r.width, &r.height);
    if (!rcCreateHeightfield(&s.context, *s.solid, r.width, r.height, r.bmin, r.bmax, r.cs, r.ch)) {
        return fail(error, "the ground is too large for this cell size");
    }
    // Every triangle starts as unwalkable, and the marking below raises only those that face up
    // and are within the slope limit.
    std::vector<unsigned char> areas(nt, RC_NULL_AREA);
    rcMarkWalkableTriangles(&s.context, r.walkableSlopeAngle, verts, nv, in.indices.data(), nt,
                            areas.data());
    if (!rasterize_triangles(&s.context, verts, nv, in.indices.data(), areas.data(), nt, *s.solid,
                             r.walkableClimb)) {
        return fail(error, "could not rasterise the ground");
    }
    // The order matters. The first filter can make low obstacles such as kerbs walkable again, so
    // it must run before the other two take away ledges and places without headroom.
    rcFilterLowHangingWalkableObstacles(&s.context, r.walkableClimb, *s.solid);
    rcFilterLedgeSpans(&s.context, r.walkableHeight, r.walkableClimb, *s.solid);
    rcFilterWalkableLowHeightSpans(&s.context, r.walkableHeight, *s.solid);
    return true;
}

bool build_polygons(Stages& s, const rcConfig& r, const NavBuildInput& in, std::string* error) {
    if (!rcBuildCompactHeightfield(&s.context, r.walkableHeight, r.walkableClimb, *s.solid,
                                   *s.compact)) {
        return fail(error, "could not compact the height field");
    }
    // The compact field replaces this one, so its memory is given back before the next stages. The
    // null keeps the destructor from freeing it twice.
    rcFreeHeightField(s.solid);
    s.solid = nullptr;
    // Take the buildings out before eroding, so that walkers keep their radius off the walls.
    for (const NavBox& b : in.removed) {
        // Only ground between the box's bottom and top is cleared, so a box that hangs above a
        // street leaves the street walkable.
        rcMarkBoxArea(&s.context, &b.min.x, &b.max.x, RC_NULL_AREA, *s.compact);
    }
    // The default radius takes 2 cells, 0.6 metres, off every edge. Paths can then treat the agent
    // as a point.
    if (r.walkableRadius > 0 && !rcErodeWalkableArea(&s.context, r.walkableRadius, *s.compact)) {
        return fail(error, "could not erode the walkable area");
    }
    // Regions are grown from the distance field, so it has to be built first. The border is 0
    // because there are no neighbouring tiles to join.
    if (!rcBuildDistanceField(&s.context, *s.compact) ||
        !rcBuildRegions(&s.context, *s.compact, 0, r.minRegionArea, r.mergeRegionArea)) {
        return fail(error, "could not build regions");
    }
    if (!rcBuildContours(&s.context, *s.compact, r.maxSimplificationError, r.maxEdgeLen,
                         *s.contours)) {
        return fail(error, "could not build contours");
    }
    if (!rcBuildPolyMesh(&s.context, *s.contours, r.maxVertsPerPoly, *s.polys) ||
        !rcBuildPolyMeshDetail(&s.context, *s.polys, *s.compact, r.detailSampleDist,
                               r.detailSampleMaxError, *s.detail)) {
        return fail(error, "could not build polygons");
    }
    // Boxes that cover all the ground, or an agent too wide for it, end here with a clear reason
    // rather than in Detour.
    if (s.polys->npolys == 0) return fail(error, "no walkable ground is left");
    for (int i = 0; i < s.polys->npolys; ++i) s.polys->flags[i] = kWalkFlag;
    return true;
}

// Packs the polygons into one block in Detour's own layout. The parameters only borrow the arrays
// of the stages, which have to live until dtCreateNavMeshData returns.
dtNavMesh* make_detour_mesh(const Stages& s, const NavConfig& c, std::string* error) {
    const rcPolyMesh& pm = *s.polys;
    const rcPolyMeshDetail& dm = *s.detail;
    dtNavMeshCreateParams p{};
    p.verts = pm.verts;
    p.vertCount = pm.nverts;
    p.polys = pm.polys;
    p.polyAreas = pm.areas;
    p.polyFlags = pm.flags;
    p.polyCount = pm.npolys;
    p.nvp = pm.nvp;
    p.detailMeshes = dm.meshes;
    p.detailVerts = dm.verts;
    p.detailVertsCount = dm.nverts;
    p.detailTris = dm.tris;
    p.detailTriCount = dm.ntris;
    // These three are in metres, unlike the cell counts of the same names in rcConfig.
    p.walkableHeight = c.agent_height;
    p.walkableRadius = c.agent_radius;
    p.walkableClimb = c.agent_climb;
    rcVcopy(p.bmin, pm.bmin);
    rcVcopy(p.bmax, pm.bmax);
    p.cs = pm.cs;
    p.ch = pm.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        fail(error, "the mesh has too many vertices for one tile; use a larger cell size");
        return nullptr;
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    // With this flag the mesh frees the block along with its tile, but only after init has
    // succeeded. Until then the block belongs to this function, which is why the failure branch
    // frees both.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(mesh);
        fail(error, "could not create the navigation mesh");
        return nullptr;
    }
    return mesh;
}

}  // namespace

// Working memory for queries, sized once from the configuration so that a path search need not
// allocate it each time.
struct NavMesh::Buffers {
    dtQueryFilter filter;
    std::vector<dtPolyRef> polys;
    std::vector<float> corners;
};

std::unique_ptr<NavMesh> NavMesh::build(const NavBuildInput& input, const NavConfig& config,
                                        std::string* error) {
    if (!usable(input, config, error)) return nullptr;
    Stages stages;
    rcConfig r = recast_config(config);
    if (!rasterize(stages, r, input, error) || !build_polygons(stages, r, input, error)) {
        return nullptr;
    }
    // A null from make_detour_mesh passes straight through with_query, keeping the error already
    // written.
    return with_query(config, make_detour_mesh(stages, config, error), error);
}

// Takes ownership of the mesh whatever happens: it ends up in the returned object or is freed
// here.
std::unique_ptr<NavMesh> NavMesh::with_query(const NavConfig& config, dtNavMesh* mesh,
                                             std::string* error) {
    if (!mesh) return nullptr;
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, config.max_search_nodes))) {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        fail(error, "could not create the path query");
        return nullptr;
    }
    return std::unique_ptr<NavMesh>(new NavMesh(config, mesh, query));
}

std::string NavMesh::tile_bytes() const {
    // The level is a single tile, so it is number 0. The cast picks the const overload of getTile,
    // the public one.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    if (!tile || !tile->data || tile->dataSize <= 0) return {};
    // Copies the tile as it lies in memory, so the bytes suit only a program with the same struct
    // layout and byte order.
    return {reinterpret_cast<const char*>(tile->data), static_cast<std::size_t>(tile->dataSize)};
}

namespace {

// The size a tile with these counts takes, laid out as the mesh reads it.
std::size_t tile_size(const dtMeshHeader& h) {
    auto part = [](std::size_t each, int count) {
        // Each section is rounded up to four bytes, as Detour does when it lays out a tile. Ten
        // vertices take 10 * 12 = 120 bytes.
        return static_cast<std::size_t>(dtAlign4(static_cast<int>(each * count)));
    };
    return part(sizeof(dtMeshHeader), 1) + part(sizeof(float) * 3, h.vertCount) +
           part(sizeof(dtPoly), h.polyCount) + part(sizeof(dtLink), h.maxLinkCount) +
           part(sizeof(dtPolyDetail), h.detailMeshCount) +
           part(sizeof(float) * 3, h.detailVertCount) + part(4, h.detailTriCount) +
           part(sizeof(dtBVNode), h.bvNodeCount) +
           part(sizeof(dtOffMeshConnection), h.offMeshConCount);
}

// Checks that the header's counts account for exactly the bytes given, because Detour's init finds
// its arrays from those counts alone. It looks at sizes, not at the contents of the arrays.
bool whole_tile(std::string_view bytes) {
    if (bytes.size() < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    // Copied out because the view may start at any address; the disk cache's payload begins 27
    // bytes into its file.
    std::memcpy(&h, bytes.data(), sizeof h);
    constexpr int kMaxCount = 1 << 24;
    for (int count : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount,
                      h.detailVertCount, h.detailTriCount, h.bvNodeCount, h.offMeshConCount}) {
        // The cap keeps the size sums within an int: 2^24 polygons of 32 bytes come to 2^29.
        if (count < 0 || count > kMaxCount) return false;
    }
    // Off-mesh connections count as polygons but have no detail mesh, so the two counts together
    // must equal the polygon count. The size is computed last, once the counts are known to be in
    // range.
    return h.magic == DT_NAVMESH_MAGIC && h.version == DT_NAVMESH_VERSION &&
           h.detailMeshCount + h.offMeshConCount == h.polyCount && tile_size(h) == bytes.size();
}

}  // namespace

std::unique_ptr<NavMesh> NavMesh::from_tile_bytes(std::string_view bytes, const NavConfig& config,
                                                  std::string* error) {
    if (!whole_tile(bytes)) {
        fail(error, "the kept mesh is not a whole tile");
        return nullptr;
    }
    // The mesh needs a block of its own from Detour's allocator, since it writes links into the
    // tile and later frees it.
    auto* data =
        static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!data || !mesh) {
        dtFree(data);
        dtFreeNavMesh(mesh);
        fail(error, "out of memory for the navigation mesh");
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    if (dtStatusFailed(mesh->init(data, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA))) {
        dtFreeNavMesh(mesh);  // the mesh owns the data only once init succeeded
        dtFree(data);
        fail(error, "could not create the navigation mesh from the kept tile");
        return nullptr;
    }
    return with_query(config, mesh, error);
}

NavMesh::NavMesh(const NavConfig& config, dtNavMesh* mesh, dtNavMeshQuery* query)
    : config_(config), mesh_(mesh), query_(query), buffers_(std::make_unique<Buffers>()) {
    buffers_->polys.resize(config.max_path_polygons);
    // Three floats for each corner: the default 256 corners take 768.
    buffers_->corners.resize(3 * config.max_corners);
}

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygon_count() const {
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

NavPath NavMesh::find_path(Vec3 from, Vec3 to) const {
    NavPath path;
    find_path(from, to, path);
    return path;
}

// Snaps both ends to the mesh, finds the chain of polygons between them and pulls a straight line
// through it to get the corners.
bool NavMesh::find_path(Vec3 from, Vec3 to, NavPath& out) const {
    // Cleared before any test, so a failed call cannot leave the previous path behind. The vector
    // keeps its capacity for the next one.
    out.corners.clear();
    out.complete = false;
    if (!finite(from) || !finite(to)) return false;
    const dtQueryFilter& filter = buffers_->filter;
    const float* extents = &config_.path_end_extents.x;
    dtPolyRef start = 0, end = 0;
    float start_pos[3], end_pos[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, extents, &filter, &start, start_pos)) ||
        dtStatusFailed(query_->findNearestPoly(&to.x, extents, &filter, &end, end_pos)) ||
        start == 0 || end == 0) {
        return false;
    }
    std::vector<dtPolyRef>& polys = buffers_->polys;
    int count = 0;
    dtStatus status = query_->findPath(start, end, start_pos, end_pos, &filter, polys.data(),
                                       &count, static_cast<int>(polys.size()));
    if (dtStatusFailed(status) || count == 0) return false;
    // Detour also succeeds when it cannot get to the goal, or runs out of nodes or room for
    // polygons; the chain then stops at the polygon it found nearest the goal.
    bool reached = polys[count - 1] == end && !dtStatusDetail(status, DT_PARTIAL_RESULT);
    // Brings the end onto the last polygon of the chain, so that the corners finish on ground the
    // path does reach.
    if (!reached) query_->closestPointOnPoly(polys[count - 1], end_pos, end_pos, nullptr);
    int corners = 0;
    status =
        query_->findStraightPath(start_pos, end_pos, polys.data(), count, buffers_->corners.data(),
                                 nullptr, nullptr, &corners, config_.max_corners);
    if (dtStatusFailed(status) || corners == 0) return false;
    const float* c = buffers_->corners.data();
    for (int i = 0; i < corners; ++i) out.corners.push_back({c[3 * i], c[3 * i + 1], c[3 * i + 2]});
    // More turns than max_corners also make the path incomplete: the call still returns true, with
    // the first 256 corners by default.
    out.complete = reached && !dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
    return true;
}

std::optional<Vec3> NavMesh::nearest_point(Vec3 point, float max_distance) const {
    if (!finite(point) || !(max_distance >= 0) || !std::isfinite(max_distance)) return std::nullopt;
    // A distance of 0 still needs a box with some size to search, so it gets a millimetre; the
    // distance test below keeps to the caller's limit.
    float reach = std::max(max_distance, 1e-3f);
    // These are half sizes. With a reach of 1, a point 1 metre off on all three axes is in the box
    // yet about 1.73 metres away.
    float extents[3] = {reach, reach, reach};
    dtPolyRef ref = 0;
    Vec3 nearest;
    if (dtStatusFailed(
            query_->findNearestPoly(&point.x, extents, &buffers_->filter, &ref, &nearest.x)) ||
        ref == 0) {
        return std::nullopt;
    }
    // The search box reaches further than the sphere in its corners.
    if (distance(point, nearest) > max_distance) return std::nullopt;
    return nearest;
}

}  // namespace tg::nav
