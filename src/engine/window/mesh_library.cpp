/*
 * Generates the meshes in code, from simple primitives up to whole vehicles. A MeshBuilder
 * collects vertices and indices as shapes are added; a shape is defined in small units around the
 * origin, and add_vertex applies the caller's transform, the matching normal matrix and the paint.
 * The model functions stack such shapes and end with take, which computes the bounds and hands the
 * mesh over, and build_mesh picks the recipe for a kind. Triangles are wound so that (b - a) x (c
 * - a) points outwards, which looks clockwise from outside in this left-handed world.
 */
#include "engine/window/mesh_library.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace tg::gl {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Clamps first, since casting an out-of-range float to a byte is undefined. The added 0.5 rounds
// to nearest: 0.07 gives 17.85 + 0.5, cut to 18.
std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Vec3 mat3_mul(const std::array<float, 9>& m, Vec3 v) {
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// Places a shape by its centre and its full size. Scaling acts first, so the position is not
// scaled: a box at y = 0.85 with height 0.32 spans 0.69 to 1.01.
Mat4 at(Vec3 position, Vec3 size) {
    return Mat4::translation(position) * Mat4::scaling(size);
}

// Here size is measured along the shape's own axes before the turn, so a cylinder laid on its side
// still has its length in size.y.
Mat4 turned(Vec3 position, Quat rotation, Vec3 size) {
    return Mat4::trs(position, rotation, size);
}

// A flat shape from a convex outline in the XZ plane, `height` tall, standing on y = 0.
void extrude(MeshBuilder& b, const Mat4& transform, MeshBuilder::Paint paint,
             const std::vector<Vec2>& outline, float height);

}  // namespace

void MeshData::compute_bounds() {
    if (vertices.empty()) {
        bounds_min = bounds_max = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh
    // that does not reach it.
    bounds_min = bounds_max = {vertices[0].px, vertices[0].py, vertices[0].pz};
    for (const Vertex& v : vertices) {
        bounds_min = {std::min(bounds_min.x, v.px), std::min(bounds_min.y, v.py),
                      std::min(bounds_min.z, v.pz)};
        bounds_max = {std::max(bounds_max.x, v.px), std::max(bounds_max.y, v.py),
                      std::max(bounds_max.z, v.pz)};
    }
}

// Bakes the transform into the vertex, so the finished mesh needs no matrix per shape. The
// returned index is what add_triangle expects, and it stays valid until take because the shapes
// only append.
std::uint32_t MeshBuilder::add_vertex(const Mat4& transform,
                                      const std::array<float, 9>& normal_matrix, Vec3 position,
                                      Vec3 normal, Vec2 uv, Paint paint) {
    Vec3 p = transform.transform_point(position);
    // The normal matrix changes lengths too, a scale of 2 halves the normal, so it is brought back
    // to unit length.
    Vec3 n = mat3_mul(normal_matrix, normal).normalized();
    // The fourth byte holds paint.paint, so the colour's alpha is not stored.
    mesh_.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, to_byte(paint.color.r),
                              to_byte(paint.color.g), to_byte(paint.color.b),
                              to_byte(paint.paint)});
    return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

// Each face gets four vertices of its own, 24 in all, because a shared corner could carry only one
// normal and the edges would shade as if rounded.
void MeshBuilder::box(const Mat4& t, Paint paint) {
    const auto nm = t.normal_matrix();
    struct Face {
        Vec3 n, u, v;
    };
    // Each face's u x v is its outward normal.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Face& f : faces) {
        Vec3 c = f.n * 0.5f;
        std::uint32_t a = add_vertex(t, nm, c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0}, paint);
        std::uint32_t b = add_vertex(t, nm, c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0}, paint);
        std::uint32_t d = add_vertex(t, nm, c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1}, paint);
        std::uint32_t e = add_vertex(t, nm, c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1}, paint);
        add_triangle(a, b, d);
        add_triangle(a, d, e);
    }
}

// Diameter 1 and height 1 around the Y axis. The caps repeat the rim positions with vertical
// normals so that the edge stays sharp: 20 segments give 42 side vertices and 44 cap vertices.
// segments is a divisor, and fewer than 3 enclose no volume.
void MeshBuilder::cylinder(const Mat4& t, Paint paint, int segments) {
    const auto nm = t.normal_matrix();
    std::vector<std::uint32_t> bottom, top;
    // Runs one step past the last segment: the closing column repeats the first position but has u
    // = 1. Sharing the first column would squeeze the whole texture backwards into the last
    // segment.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        Vec3 n{std::cos(a), 0, std::sin(a)};
        float u = static_cast<float>(i) / static_cast<float>(segments);
        bottom.push_back(add_vertex(t, nm, {n.x * 0.5f, -0.5f, n.z * 0.5f}, n, {u, 0}, paint));
        top.push_back(add_vertex(t, nm, {n.x * 0.5f, 0.5f, n.z * 0.5f}, n, {u, 1}, paint));
    }
    for (int i = 0; i < segments; ++i) {
        add_triangle(bottom[i], top[i], bottom[i + 1]);
        add_triangle(bottom[i + 1], top[i], top[i + 1]);
    }
    for (float y : {-0.5f, 0.5f}) {
        Vec3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        std::uint32_t centre = add_vertex(t, nm, {0, y, 0}, n, {0.5f, 0.5f}, paint);
        std::vector<std::uint32_t> rim;
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            float x = std::cos(a), z = std::sin(a);
            rim.push_back(add_vertex(t, nm, {x * 0.5f, y, z * 0.5f}, n,
                                     {0.5f + x * 0.5f, 0.5f + z * 0.5f}, paint));
        }
        for (int i = 0; i < segments; ++i) {
            // Rim angles run from +X towards +Z, an order that faces down, so the top cap swaps
            // two corners.
            if (y > 0)
                add_triangle(centre, rim[i + 1], rim[i]);
            else
                add_triangle(centre, rim[i], rim[i + 1]);
        }
    }
}

// Base diameter 1 at y = -0.5, tip at y = 0.5. The side drops 1 while it moves out 0.5, so its
// normal has a radial part of 1 and a vertical part of 0.5 before it is normalized.
void MeshBuilder::cone(const Mat4& t, Paint paint, int segments) {
    const auto nm = t.normal_matrix();
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        float am = (a0 + a1) * 0.5f;
        Vec3 n0 = Vec3{std::cos(a0), 0.5f, std::sin(a0)}.normalized();
        Vec3 n1 = Vec3{std::cos(a1), 0.5f, std::sin(a1)}.normalized();
        // No single normal fits the tip from all sides, so each segment has its own tip vertex
        // with the normal of its middle angle.
        Vec3 nm_apex = Vec3{std::cos(am), 0.5f, std::sin(am)}.normalized();
        std::uint32_t b0 =
            add_vertex(t, nm, {std::cos(a0) * 0.5f, -0.5f, std::sin(a0) * 0.5f}, n0, {0, 0}, paint);
        std::uint32_t apex = add_vertex(t, nm, {0, 0.5f, 0}, nm_apex, {0.5f, 1}, paint);
        std::uint32_t b1 =
            add_vertex(t, nm, {std::cos(a1) * 0.5f, -0.5f, std::sin(a1) * 0.5f}, n1, {1, 0}, paint);
        add_triangle(b0, apex, b1);
    }
    std::uint32_t centre = add_vertex(t, nm, {0, -0.5f, 0}, {0, -1, 0}, {0.5f, 0.5f}, paint);
    std::vector<std::uint32_t> rim;
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        rim.push_back(add_vertex(t, nm, {std::cos(a) * 0.5f, -0.5f, std::sin(a) * 0.5f}, {0, -1, 0},
                                 {0.5f, 0.5f}, paint));
    }
    for (int i = 0; i < segments; ++i) add_triangle(centre, rim[i], rim[i + 1]);
}

// Latitude rings from the top pole down; `ring_offset` lifts each ring (capsules split the
// sphere at its equator and push the halves apart).
static void lat_long(const std::vector<float>& polar_angles, const std::vector<float>& ring_offsets,
                     int segments, const std::function<std::uint32_t(Vec3, Vec3, Vec2)>& add,
                     const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t)>& tri) {
    // Keeps the vertex indices ring by ring, so that neighbouring rings can be joined afterwards.
    // The v coordinate divides by the ring count less one, so at least two rings are needed.
    std::vector<std::vector<std::uint32_t>> rings;
    for (std::size_t j = 0; j < polar_angles.size(); ++j) {
        float phi = polar_angles[j];
        std::vector<std::uint32_t> ring;
        for (int i = 0; i <= segments; ++i) {
            float theta = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            // phi is measured down from +Y: 0 is the top pole and pi / 2 the equator. The ring
            // offset shifts only the position, so the normal stays that of the sphere.
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            Vec3 p = n * 0.5f + Vec3{0, ring_offsets[j], 0};
            ring.push_back(
                add(p, n,
                    {static_cast<float>(i) / static_cast<float>(segments),
                     1 - static_cast<float>(j) / static_cast<float>(polar_angles.size() - 1)}));
        }
        rings.push_back(std::move(ring));
    }
    for (std::size_t j = 0; j + 1 < rings.size(); ++j)
        for (int i = 0; i < segments; ++i) {
            std::uint32_t a = rings[j][i], b = rings[j][i + 1];
            std::uint32_t c = rings[j + 1][i], d = rings[j + 1][i + 1];
            // At a pole one ring has shrunk to a point, so one of these two triangles has no area
            // and draws nothing.
            tri(a, b, c);
            tri(b, d, c);
        }
}

// rings counts the bands between the poles, so rings + 1 angles are needed to include both; 16
// rings by 24 segments make 17 x 25 = 425 vertices.
void MeshBuilder::sphere(const Mat4& t, Paint paint, int rings, int segments) {
    const auto nm = t.normal_matrix();
    std::vector<float> angles, offsets;
    for (int j = 0; j <= rings; ++j) {
        angles.push_back(kPi * static_cast<float>(j) / static_cast<float>(rings));
        offsets.push_back(0);
    }
    lat_long(
        angles, offsets, segments,
        [&](Vec3 p, Vec3 n, Vec2 uv) { return add_vertex(t, nm, p, n, uv, paint); },
        [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { add_triangle(a, b, c); });
}

void MeshBuilder::capsule(const Mat4& t, Paint paint, int segments) {
    // 2 tall and 1 across in its own units: two half-spheres 1 apart.
    const auto nm = t.normal_matrix();
    const int half_rings = 6;
    std::vector<float> angles, offsets;
    for (int j = 0; j <= half_rings; ++j) {
        angles.push_back(kPi * 0.5f * static_cast<float>(j) / half_rings);
        offsets.push_back(0.5f);
    }
    // Starts at the equator again, where the first half stopped. lat_long joins the two equal
    // rings, one at y = 0.5 and one at -0.5, into the straight side wall. v advances evenly per
    // ring, so the wall gets one of 13 steps although it is half the height.
    for (int j = 0; j <= half_rings; ++j) {
        angles.push_back(kPi * 0.5f + kPi * 0.5f * static_cast<float>(j) / half_rings);
        offsets.push_back(-0.5f);
    }
    lat_long(
        angles, offsets, segments,
        [&](Vec3 p, Vec3 n, Vec2 uv) { return add_vertex(t, nm, p, n, uv, paint); },
        [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { add_triangle(a, b, c); });
}

void MeshBuilder::quad(const Mat4& t, Paint paint) {
    // 1 x 1 in XY, facing -Z (towards a camera that looks along +Z at it).
    const auto nm = t.normal_matrix();
    // u x v equals n, as for a box face. Seen by that camera, uv (0, 0) is the lower left corner
    // and (1, 1) the upper right.
    const Vec3 n{0, 0, -1}, u{0, 1, 0}, v{1, 0, 0};
    std::uint32_t a = add_vertex(t, nm, (u + v) * -0.5f, n, {0, 0}, paint);
    std::uint32_t b = add_vertex(t, nm, (u - v) * 0.5f, n, {0, 1}, paint);
    std::uint32_t d = add_vertex(t, nm, (u + v) * 0.5f, n, {1, 1}, paint);
    std::uint32_t e = add_vertex(t, nm, (v - u) * 0.5f, n, {1, 0}, paint);
    add_triangle(a, b, d);
    add_triangle(a, d, e);
}

// A 1 x 1 grid in XZ, facing up. Neighbouring squares share their corners, since the normal is the
// same across the plane: 2 cells a side need 9 vertices.
void MeshBuilder::plane(const Mat4& t, Paint paint, int cells) {
    const auto nm = t.normal_matrix();
    const Vec3 up{0, 1, 0};
    std::vector<std::uint32_t> grid;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(cells);
            float v = static_cast<float>(j) / static_cast<float>(cells);
            grid.push_back(add_vertex(t, nm, {u - 0.5f, 0, v - 0.5f}, up, {u, v}, paint));
        }
    auto idx = [&](int i, int j) { return grid[j * (cells + 1) + i]; };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            add_triangle(idx(i, j), idx(i, j + 1), idx(i + 1, j + 1));
            add_triangle(idx(i, j), idx(i + 1, j + 1), idx(i + 1, j));
        }
}

void MeshBuilder::wheel(Vec3 centre, float radius, float width) {
    // Turns the cylinder's Y axis onto X, so the wheel rolls along Z and width is measured
    // sideways.
    const Quat side = Quat::angle_axis(90, Vec3::forward());
    cylinder(turned(centre, side, {radius * 2, width, radius * 2}),
             {Color{0.07f, 0.07f, 0.08f, 1}, 0}, 20);
    // The hub is 4% wider than the tyre, so its caps stand clear of the tyre's; in one plane the
    // two would flicker. A width of 0.6 leaves 0.012 on each side.
    cylinder(turned(centre, side, {radius * 1.1f, width * 1.04f, radius * 1.1f}),
             {Color{0.62f, 0.63f, 0.66f, 1}, 0}, 14);
}

// Bounds are computed while the vertices are still here. Resetting mesh_ after the move leaves the
// builder empty for another mesh, since a moved-from vector has no promised contents.
MeshData MeshBuilder::take() {
    mesh_.compute_bounds();
    MeshData out = std::move(mesh_);
    mesh_ = {};
    return out;
}

namespace {

void extrude(MeshBuilder& b, const Mat4& transform, MeshBuilder::Paint paint,
             const std::vector<Vec2>& outline, float height) {
    // Built from thin boxes would look wrong at the tip, so a real prism: one box-like face
    // per outline edge, plus top and bottom fans, all through the box primitive's vertex path.
    MeshData piece;
    auto push = [&](Vec3 p, Vec3 n) {
        // The colour bytes stay zero because append repaints each vertex.
        piece.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, 0, 0, 0, 0, 0, 0});
        return static_cast<std::uint32_t>(piece.vertices.size() - 1);
    };
    // Wind the outline so that the fans below face out, whichever way it was given.
    std::vector<Vec2> ring = outline;
    // Sums to twice the signed area, positive when the outline turns from +X towards +Z. The
    // arrow's head gives -0.36 and is reversed.
    float twice_area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Vec2 a = ring[i], c = ring[(i + 1) % ring.size()];
        twice_area += a.x * c.y - c.x * a.y;
    }
    if (twice_area < 0) std::reverse(ring.begin(), ring.end());
    const std::size_t count = ring.size();
    std::vector<std::uint32_t> top, bottom;
    for (const Vec2& p : ring) {
        top.push_back(push({p.x, height, p.y}, {0, 1, 0}));
        bottom.push_back(push({p.x, 0, p.y}, {0, -1, 0}));
    }
    for (std::size_t i = 1; i + 1 < count; ++i) {
        piece.indices.insert(piece.indices.end(), {top[0], top[i + 1], top[i]});
        piece.indices.insert(piece.indices.end(), {bottom[0], bottom[i], bottom[i + 1]});
    }
    for (std::size_t i = 0; i < count; ++i) {
        Vec2 a = ring[i], c = ring[(i + 1) % count];
        Vec3 edge{c.x - a.x, 0, c.y - a.y};
        // With the ring running from +X towards +Z, up x edge points away from the shape.
        Vec3 n = cross(Vec3::up(), edge).normalized();
        std::uint32_t p0 = push({a.x, 0, a.y}, n), p1 = push({c.x, 0, c.y}, n);
        std::uint32_t p2 = push({c.x, height, c.y}, n), p3 = push({a.x, height, a.y}, n);
        piece.indices.insert(piece.indices.end(), {p0, p2, p1, p0, p3, p2});
    }
    b.append(piece, transform, paint);
}

// The front is +Z and y = 0 is the ground. Many details are thin boxes sunk partly into the
// surface they sit on, since faces in one plane would flicker: the windscreen spans z = 2.785 to
// 2.825 and the cab front lies at 2.8. Moving a large part means moving its details too.
MeshData truck_model() {
    MeshBuilder b;
    // Body parts stay white here with paint 1; the other parts bring their own colour with paint
    // 0.
    const MeshBuilder::Paint body{Color::white(), 1};
    const MeshBuilder::Paint dark{Color{0.13f, 0.13f, 0.14f, 1}, 0};
    const MeshBuilder::Paint glass{Color{0.16f, 0.22f, 0.28f, 1}, 0};
    const MeshBuilder::Paint chrome{Color{0.75f, 0.76f, 0.78f, 1}, 0};
    const MeshBuilder::Paint lamp{Color{1.0f, 0.97f, 0.85f, 1}, 0};
    const MeshBuilder::Paint amber{Color{1.0f, 0.6f, 0.1f, 1}, 0};
    const MeshBuilder::Paint red{Color{0.8f, 0.05f, 0.05f, 1}, 0};
    // Frame and cab.
    b.box(at({0, 0.85f, -0.2f}, {1.1f, 0.32f, 6.0f}), dark);
    b.box(at({0, 2.05f, 1.75f}, {2.45f, 2.1f, 2.1f}), body);
    b.box(at({0, 3.3f, 1.55f}, {2.3f, 0.4f, 1.6f}), body);
    b.box(at({0, 1.3f, 2.55f}, {2.45f, 0.7f, 0.6f}), body);
    // Glass, grille, bumper, lamps.
    b.box(at({0, 2.5f, 2.805f}, {2.2f, 0.85f, 0.04f}), glass);
    for (float x : {-1.23f, 1.23f}) b.box(at({x, 2.55f, 2.15f}, {0.04f, 0.7f, 0.9f}), glass);
    b.box(at({0, 1.45f, 2.86f}, {1.5f, 0.55f, 0.04f}), dark);
    for (float y : {1.3f, 1.45f, 1.6f}) b.box(at({0, y, 2.885f}, {1.45f, 0.05f, 0.02f}), chrome);
    b.box(at({0, 0.82f, 2.92f}, {2.5f, 0.38f, 0.3f}), chrome);
    for (float x : {-0.95f, 0.95f}) {
        b.box(at({x, 1.3f, 2.87f}, {0.42f, 0.2f, 0.06f}), lamp);
        b.box(at({x * 1.22f, 1.3f, 2.84f}, {0.12f, 0.2f, 0.06f}), amber);
    }
    // Mirrors on arms.
    for (float x : {-1.45f, 1.45f}) {
        b.box(at({x, 2.6f, 2.55f}, {0.08f, 0.45f, 0.12f}), dark);
        b.box(at({x * 0.92f, 2.85f, 2.55f}, {0.25f, 0.04f, 0.04f}), dark);
    }
    // Steps, fuel tanks, exhaust stacks, fifth wheel, mudguards.
    for (float x : {-1.0f, 1.0f}) {
        // A quarter turn about X lays the tank along Z, so 1.1 is its length from front to back.
        b.cylinder(
            turned({x, 0.8f, 0.25f}, Quat::angle_axis(90, Vec3::right()), {0.6f, 1.1f, 0.6f}),
            chrome);
        b.box(at({x * 1.18f, 0.55f, 1.75f}, {0.25f, 0.06f, 0.8f}), dark);
        b.cylinder(at({x * 1.08f, 2.6f, 0.55f}, {0.16f, 2.4f, 0.16f}), chrome);
    }
    b.box(at({0, 1.06f, -1.85f}, {1.3f, 0.12f, 1.2f}), dark);
    b.box(at({0, 2.05f, 0.68f}, {2.3f, 2.1f, 0.06f}), dark);
    for (float z : {-1.35f, -2.45f})
        for (float x : {-1.05f, 1.05f}) b.box(at({x, 1.12f, z}, {0.5f, 0.06f, 1.15f}), dark);
    for (float x : {-0.7f, 0.7f}) b.box(at({x, 0.95f, -3.18f}, {0.35f, 0.15f, 0.05f}), red);
    // Wheels: steered front axle and two driven rear axles with twin tyres.
    for (float x : {-1.03f, 1.03f}) b.wheel({x, 0.52f, 1.95f}, 0.52f, 0.36f);
    // The centre height equals the radius, so the tyres touch y = 0. Axles 1.1 apart leave 0.06
    // between tyres 1.04 across. One wide cylinder stands for each twin pair.
    for (float z : {-1.35f, -2.45f})
        for (float x : {-0.98f, 0.98f}) b.wheel({x, 0.52f, z}, 0.52f, 0.6f);
    return b.take();
}

// The origin is on the ground at the middle of the length, with the axles towards the rear at -Z.
// The roof trim overhangs the load box by 0.01 on each side, so its edge does not share a plane
// with the walls.
MeshData trailer_model() {
    MeshBuilder b;
    const MeshBuilder::Paint body{Color::white(), 1};
    const MeshBuilder::Paint dark{Color{0.14f, 0.14f, 0.15f, 1}, 0};
    const MeshBuilder::Paint trim{Color{0.82f, 0.83f, 0.85f, 1}, 0};
    const MeshBuilder::Paint red{Color{0.85f, 0.05f, 0.05f, 1}, 0};
    b.box(at({0, 2.7f, 0}, {2.5f, 2.7f, 12.0f}), body);
    b.box(at({0, 1.3f, 0}, {2.5f, 0.16f, 12.0f}), trim);
    b.box(at({0, 4.07f, 0}, {2.52f, 0.1f, 12.02f}), trim);
    b.box(at({0, 1.05f, -1.0f}, {1.0f, 0.35f, 10.0f}), dark);
    for (float x : {-1.26f, 1.26f}) b.box(at({x, 2.2f, 0}, {0.03f, 0.18f, 11.6f}), dark);
    // Landing legs, rear bumper, lights.
    for (float x : {-0.9f, 0.9f}) b.box(at({x, 0.7f, 3.6f}, {0.12f, 1.2f, 0.12f}), dark);
    b.box(at({0, 0.75f, -6.0f}, {2.3f, 0.14f, 0.12f}), dark);
    for (float x : {-1.0f, 1.0f}) b.box(at({x, 1.45f, -6.02f}, {0.3f, 0.16f, 0.05f}), red);
    for (float z : {-3.3f, -4.4f, -5.5f}) {
        for (float x : {-0.98f, 0.98f}) b.wheel({x, 0.52f, z}, 0.52f, 0.6f);
    }
    // One long guard per side covers the three axles: it spans z = -6.15 to -2.65, the tyres -6.02
    // to -2.78.
    for (float x : {-1.05f, 1.05f}) b.box(at({x, 1.16f, -4.4f}, {0.55f, 0.06f, 3.5f}), dark);
    return b.take();
}

MeshData car_model() {
    MeshBuilder b;
    const MeshBuilder::Paint body{Color::white(), 1};
    const MeshBuilder::Paint glass{Color{0.14f, 0.18f, 0.24f, 1}, 0};
    const MeshBuilder::Paint dark{Color{0.12f, 0.12f, 0.13f, 1}, 0};
    const MeshBuilder::Paint lamp{Color{1.0f, 0.97f, 0.85f, 1}, 0};
    const MeshBuilder::Paint red{Color{0.85f, 0.06f, 0.06f, 1}, 0};
    b.box(at({0, 0.65f, 0}, {1.8f, 0.62f, 4.2f}), body);
    b.box(at({0, 1.22f, -0.25f}, {1.6f, 0.55f, 2.2f}), body);
    // One box makes both side windows: 1.63 wide, it stands out 0.015 on each side of the 1.6 wide
    // cabin. Being shorter and lower than the cabin, it leaves pillars and a roof edge in body
    // colour.
    b.box(at({0, 1.24f, -0.25f}, {1.63f, 0.4f, 1.9f}), glass);
    b.box(at({0, 1.24f, 0.86f}, {1.45f, 0.4f, 0.02f}), glass);
    b.box(at({0, 1.24f, -1.36f}, {1.45f, 0.38f, 0.02f}), glass);
    b.box(at({0, 0.42f, 2.1f}, {1.82f, 0.18f, 0.08f}), dark);
    b.box(at({0, 0.42f, -2.1f}, {1.82f, 0.18f, 0.08f}), dark);
    for (float x : {-0.65f, 0.65f}) {
        b.box(at({x, 0.75f, 2.1f}, {0.36f, 0.14f, 0.04f}), lamp);
        b.box(at({x, 0.78f, -2.1f}, {0.36f, 0.14f, 0.04f}), red);
    }
    for (float z : {-1.35f, 1.35f})
        for (float x : {-0.8f, 0.8f}) b.wheel({x, 0.34f, z}, 0.34f, 0.24f);
    return b.take();
}

MeshData pedestrian_model() {
    MeshBuilder b;
    const MeshBuilder::Paint shirt{Color::white(), 1};
    const MeshBuilder::Paint trousers{Color{0.16f, 0.2f, 0.32f, 1}, 0};
    const MeshBuilder::Paint skin{Color{0.87f, 0.7f, 0.55f, 1}, 0};
    const MeshBuilder::Paint hair{Color{0.18f, 0.12f, 0.08f, 1}, 0};
    const MeshBuilder::Paint shoes{Color{0.1f, 0.1f, 0.1f, 1}, 0};
    for (float x : {-0.1f, 0.1f}) {
        // A capsule is 2 tall before scaling, so the y scale is half the height: 0.45 gives a leg
        // of 0.9, starting at the ground.
        b.capsule(at({x, 0.45f, 0}, {0.15f, 0.45f, 0.15f}), trousers);
        b.box(at({x, 0.04f, 0.03f}, {0.13f, 0.08f, 0.26f}), shoes);
    }
    b.capsule(at({0, 1.18f, 0}, {0.42f, 0.34f, 0.24f}), shirt);
    for (float x : {-0.27f, 0.27f}) {
        b.capsule(at({x, 1.13f, 0}, {0.11f, 0.32f, 0.11f}), shirt);
        b.sphere(at({x, 0.8f, 0}, {0.1f, 0.1f, 0.1f}), skin, 6, 8);
    }
    b.cylinder(at({0, 1.5f, 0}, {0.1f, 0.1f, 0.1f}), skin, 8);
    b.sphere(at({0, 1.63f, 0}, {0.22f, 0.25f, 0.23f}), skin, 10, 14);
    // Wider than the head but higher and slightly further back, so it covers the crown and leaves
    // the face showing at +Z.
    b.sphere(at({0, 1.69f, -0.015f}, {0.235f, 0.18f, 0.24f}), hair, 8, 14);
    return b.take();
}

MeshData street_lamp_model() {
    MeshBuilder b;
    const MeshBuilder::Paint metal{Color::white(), 1};
    const MeshBuilder::Paint lens{Color{1.0f, 0.95f, 0.82f, 1}, 0};
    const float height = 6.6f, reach = 1.6f;
    b.box(at({0, 0.3f, 0}, {0.3f, 0.6f, 0.3f}), metal);
    b.cylinder(at({0, height / 2, 0}, {0.16f, height, 0.16f}), metal, 10);
    b.box(at({0, height - 0.05f, reach / 2}, {0.1f, 0.1f, reach}), metal);
    b.box(at({0, height - 0.05f, reach}, {0.56f, 0.14f, 0.36f}), metal);
    // The lens reaches down to 6.45 while the housing ends at 6.48, so it shows from below.
    b.box(at({0, height - 0.13f, reach}, {0.46f, 0.04f, 0.28f}), lens);
    return b.take();
}

MeshData arrow_model() {
    // A flat arrow 1 long pointing +Z, centred on the origin, 0.1 thick.
    MeshBuilder b;
    const MeshBuilder::Paint paint{Color::white(), 1};
    // A shaft 0.3 wide and a head 0.8 wide meet along z = 0.05. Both outlines run against the
    // order extrude needs, and it reverses them.
    extrude(b, Mat4::identity(), paint,
            {{-0.15f, -0.5f}, {-0.15f, 0.05f}, {0.15f, 0.05f}, {0.15f, -0.5f}}, 0.1f);
    extrude(b, Mat4::identity(), paint, {{-0.4f, 0.05f}, {0, 0.5f}, {0.4f, 0.05f}}, 0.1f);
    return b.take();
}

}  // namespace

// Takes over the piece's positions, normals and uvs but not its colours, which paint replaces.
void MeshBuilder::append(const MeshData& piece, const Mat4& t, Paint paint) {
    const auto nm = t.normal_matrix();
    // Taken before a vertex is added: the piece's indices start at 0 and must be shifted past what
    // the mesh already holds.
    const auto base = static_cast<std::uint32_t>(mesh_.vertices.size());
    for (const Vertex& v : piece.vertices)
        add_vertex(t, nm, {v.px, v.py, v.pz}, {v.nx, v.ny, v.nz}, {v.u, v.v}, paint);
    for (std::uint32_t i : piece.indices) mesh_.indices.push_back(base + i);
}

// mesh_kind_from_name compares against these names, so renaming one also changes which text it
// accepts.
std::string_view mesh_kind_name(MeshKind kind) {
    switch (kind) {
        case MeshKind::box:
            return "box";
        case MeshKind::cylinder:
            return "cylinder";
        case MeshKind::sphere:
            return "sphere";
        case MeshKind::capsule:
            return "capsule";
        case MeshKind::plane:
            return "plane";
        case MeshKind::quad:
            return "quad";
        case MeshKind::arrow:
            return "arrow";
        case MeshKind::truck:
            return "truck";
        case MeshKind::trailer:
            return "trailer";
        case MeshKind::car:
            return "car";
        case MeshKind::pedestrian:
            return "pedestrian";
        case MeshKind::street_lamp:
            return "street_lamp";
    }
    return "?";
}

std::optional<MeshKind> mesh_kind_from_name(std::string_view name) {
    for (MeshKind kind : kAllMeshKinds)
        if (mesh_kind_name(kind) == name) return kind;
    return std::nullopt;
}

// The composite models return directly and leave b unused. A value outside the enum matches no
// case and yields an empty mesh with zero bounds.
MeshData build_mesh(MeshKind kind) {
    MeshBuilder b;
    const MeshBuilder::Paint white{Color::white(), 1};
    switch (kind) {
        case MeshKind::box:
            b.box(Mat4::identity(), white);
            break;
        case MeshKind::cylinder:
            // The primitive is 1 tall, so it is stretched to 2, the height a capsule has unscaled.
            b.cylinder(Mat4::scaling({1, 2, 1}), white, 24);
            break;
        case MeshKind::sphere:
            b.sphere(Mat4::identity(), white, 16, 24);
            break;
        case MeshKind::capsule:
            b.capsule(Mat4::identity(), white, 20);
            break;
        case MeshKind::plane:
            b.plane(Mat4::scaling({10, 1, 10}), white, 1);
            break;
        case MeshKind::quad:
            b.quad(Mat4::identity(), white);
            break;
        case MeshKind::arrow:
            return arrow_model();
        case MeshKind::truck:
            return truck_model();
        case MeshKind::trailer:
            return trailer_model();
        case MeshKind::car:
            return car_model();
        case MeshKind::pedestrian:
            return pedestrian_model();
        case MeshKind::street_lamp:
            return street_lamp_model();
    }
    return b.take();
}

}  // namespace tg::gl
