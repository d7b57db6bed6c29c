// The meshes built in code: closed, wound outwards, sized and oriented as documented.
#include <gtest/gtest.h>

#include "engine/window/mesh_library.h"

namespace tg::gl {
namespace {

// Checks the meshes that build_mesh makes, working on their vertices and indices alone, with no
// window. A sweep over kAllMeshKinds holds the rules that every kind must meet, and tables then
// give bounds for the primitives and size ranges for the vehicles and the pedestrian. Names must
// lead back to their kinds, and the car's vertices show how paint is told apart from fixed colour.
Vec3 position(const Vertex& v) {
    return {v.px, v.py, v.pz};
}

TEST(MeshLibrary, EveryKindIsValidAndWoundTowardsItsNormals) {
    for (MeshKind kind : kAllMeshKinds) {
        SCOPED_TRACE(std::string(mesh_kind_name(kind)));
        MeshData mesh = build_mesh(kind);
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        int against = 0, triangles = 0;
        for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
            // Every index is checked before the vertices are read through it, so a bad one ends
            // the test here instead of reading past the vector. The size check above keeps i + 2
            // in range.
            for (int k = 0; k < 3; ++k) ASSERT_LT(mesh.indices[i + k], mesh.vertices.size());
            const Vertex& a = mesh.vertices[mesh.indices[i]];
            const Vertex& b = mesh.vertices[mesh.indices[i + 1]];
            const Vertex& c = mesh.vertices[mesh.indices[i + 2]];
            // With a at the origin, b at (1, 0, 0) and c at (0, 1, 0) this gives (0, 0, 1), so the
            // order of the corners decides which way the face points.
            Vec3 face = cross(position(b) - position(a), position(c) - position(a));
            if (face.length() < 1e-7f) continue;  // a sliver at a pole
            // The sum is left unnormalised because only the sign of the dot product counts. A face
            // at right angles to its normals gives 0 and is counted as against.
            Vec3 normal = Vec3{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
            ++triangles;
            if (dot(face, normal) <= 0) ++against;
        }
        // Without this, a mesh made only of skipped slivers would pass with nothing against.
        EXPECT_GT(triangles, 0);
        EXPECT_EQ(against, 0) << "triangles wound against their normals are culled away";
        for (const Vertex& v : mesh.vertices)
            ASSERT_NEAR(Vec3(v.nx, v.ny, v.nz).length(), 1.0f, 1e-3f);
    }
}

TEST(MeshLibrary, PrimitivesHaveTheUsualSizes) {
    struct Case {
        MeshKind kind;
        Vec3 min, max;
    };
    const Case cases[] = {
        {MeshKind::box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {MeshKind::sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {MeshKind::cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {MeshKind::capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {MeshKind::plane, {-5, 0, -5}, {5, 0, 5}},
        {MeshKind::quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(mesh_kind_name(c.kind)));
        MeshData mesh = build_mesh(c.kind);
        // The first pair names its type so that the list's type can be deduced; the second is
        // converted to it.
        for (auto [got, want] : {std::pair{mesh.bounds_min, c.min}, {mesh.bounds_max, c.max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-3f);
            EXPECT_NEAR(got.y, want.y, 1e-3f);
            EXPECT_NEAR(got.z, want.z, 1e-3f);
        }
    }
}

TEST(MeshLibrary, ModelsStandOnTheGroundFacingForward) {
    struct Case {
        MeshKind kind;
        float min_length, max_length, min_height, max_height;
    };
    const Case cases[] = {
        {MeshKind::truck, 5.5f, 7.0f, 3.0f, 4.0f},
        {MeshKind::trailer, 11.0f, 13.0f, 3.8f, 4.3f},
        {MeshKind::car, 3.8f, 4.8f, 1.3f, 1.7f},
        {MeshKind::pedestrian, 0.2f, 0.5f, 1.6f, 1.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(mesh_kind_name(c.kind)));
        MeshData mesh = build_mesh(c.kind);
        Vec3 size = mesh.bounds_max - mesh.bounds_min;
        EXPECT_NEAR(mesh.bounds_min.y, 0.0f, 0.02f) << "stands on its origin";
        EXPECT_GE(size.z, c.min_length);
        EXPECT_LE(size.z, c.max_length);
        EXPECT_GE(size.y, c.min_height);
        EXPECT_LE(size.y, c.max_height);
        EXPECT_NEAR(mesh.bounds_min.x, -mesh.bounds_max.x, 0.05f) << "symmetric side to side";
    }
    // The cab is at the front: more of the truck's height is ahead of its middle.
    MeshData truck = build_mesh(MeshKind::truck);
    float front_top = 0, back_top = 0;
    // Both conditions must match, so that each vertex raises the top of its own half. One at
    // exactly z = 0 counts as back.
    for (const Vertex& v : truck.vertices)
        (v.pz > 0 ? front_top : back_top) = std::max(v.pz > 0 ? front_top : back_top, v.py);
    EXPECT_GT(front_top, back_top + 1);
}

TEST(MeshLibrary, KindsAreFoundByName) {
    // Two kinds sharing a name would fail here, since a name leads back to one kind.
    for (MeshKind kind : kAllMeshKinds) EXPECT_EQ(mesh_kind_from_name(mesh_kind_name(kind)), kind);
    EXPECT_EQ(mesh_kind_from_name("truck"), MeshKind::truck);
    EXPECT_EQ(mesh_kind_from_name("spaceship"), std::nullopt);
}

TEST(MeshLibrary, PaintMarksWhatTheMaterialColours) {
    // Bodies take the material colour, tyres keep their own.
    MeshData car = build_mesh(MeshKind::car);
    int painted = 0, fixed_dark = 0;
    for (const Vertex& v : car.vertices) {
        // Vertices with paint strictly between 0 and 255 count for neither total.
        if (v.paint == 255) ++painted;
        if (v.paint == 0 && v.r < 40) ++fixed_dark;
    }
    EXPECT_GT(painted, 0);
    EXPECT_GT(fixed_dark, 0);
}

}  // namespace
}  // namespace tg::gl
