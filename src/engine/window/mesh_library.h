#pragma once
// Meshes built in code: the primitive shapes and the simple vehicle and pedestrian models
// composed of them. Sizes follow the usual primitive conventions: a 1 m cube, a 1 m sphere,
// a cylinder and capsule 2 m tall and 1 m across, a 10 m plane facing up; each model stands
// on the ground at its origin and faces +Z.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/window/mat4.h"
#include "platform/math.h"

namespace tg::gl {

// A vertex colour multiplies the material colour by `paint` (1: fully painted by the
// material, 0: keeps its own colour, e.g. tyres and windows on a body painted red).
struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
    std::uint8_t r, g, b, paint;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    Vec3 bounds_min{}, bounds_max{};
    void compute_bounds();
};

enum class MeshKind {
    box,
    cylinder,
    sphere,
    capsule,
    plane,
    quad,
    arrow,
    truck,
    trailer,
    car,
    pedestrian,
    street_lamp,  // a post 6.6 m tall whose arm reaches 1.6 m along +Z to the lamp head (lens
                  // unpainted)
};

inline constexpr MeshKind kAllMeshKinds[] = {
    MeshKind::box,     MeshKind::cylinder, MeshKind::sphere,     MeshKind::capsule,
    MeshKind::plane,   MeshKind::quad,     MeshKind::arrow,      MeshKind::truck,
    MeshKind::trailer, MeshKind::car,      MeshKind::pedestrian, MeshKind::street_lamp,
};

std::string_view mesh_kind_name(MeshKind kind);
// The kind for a name as mesh_kind_name gives it ("truck", "box", ...), if there is one.
std::optional<MeshKind> mesh_kind_from_name(std::string_view name);
MeshData build_mesh(MeshKind kind);

// Appends shapes under a transform, for composing models.
class MeshBuilder {
  public:
    struct Paint {
        Color color = Color::white();
        float paint = 1;  // how much the material colour tints it
    };

    void box(const Mat4& transform, Paint paint);
    void cylinder(const Mat4& transform, Paint paint, int segments = 20);  // Y axis, 1 tall
    void sphere(const Mat4& transform, Paint paint, int rings = 12, int segments = 20);
    void capsule(const Mat4& transform, Paint paint, int segments = 16);
    void plane(const Mat4& transform, Paint paint, int cells = 1);     // XZ, 1 x 1, facing +Y
    void quad(const Mat4& transform, Paint paint);                     // XY, 1 x 1, facing -Z
    void cone(const Mat4& transform, Paint paint, int segments = 20);  // Y axis, 1 tall
    // A wheel: a cylinder on its side along X with a lighter hub, centred on `centre`.
    void wheel(Vec3 centre, float radius, float width);

    // Adds another mesh under a transform, recoloured with `paint`.
    void append(const MeshData& piece, const Mat4& transform, Paint paint);

    MeshData take();

  private:
    std::uint32_t add_vertex(const Mat4& transform, const std::array<float, 9>& normal_matrix,
                             Vec3 position, Vec3 normal, Vec2 uv, Paint paint);
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    MeshData mesh_;
};

}  // namespace tg::gl
