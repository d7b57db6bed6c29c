#pragma once
// A flat square of static ground at y = 0, made of two triangles (exact under wheel rays).
#include <memory>

#include "engine/physics/physics_world.h"

namespace tg::phys {

inline BodyId add_flat_ground(PhysicsWorld& world, float half_size) {
    auto mesh = std::make_shared<TriangleMesh>();
    float h = half_size;
    mesh->vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    mesh->indices = {0, 2, 1, 0, 3, 2};
    BodyDesc ground;
    ground.colliders = {Collider::triangles(mesh)};
    return world.add_body(ground);
}

}  // namespace tg::phys
