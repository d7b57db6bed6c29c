#pragma once
// The ground most scene tests stand on: a flat rectangle at y = 0, two triangles facing up
// (exact under wheel rays and for the navigation mesh), for a MeshCollider or a surface.
#include <memory>

#include "platform/math.h"
#include "platform/physics.h"

namespace tg::test {

inline std::shared_ptr<MeshData> flat_ground(Vec3 min_corner, Vec3 max_corner) {
    auto mesh = std::make_shared<MeshData>();
    const float x0 = min_corner.x, z0 = min_corner.z, x1 = max_corner.x, z1 = max_corner.z;
    mesh->vertices = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

// A square of this half size around the origin.
inline std::shared_ptr<MeshData> flat_ground(float half) {
    return flat_ground({-half, 0, -half}, {half, 0, half});
}

}  // namespace tg::test
