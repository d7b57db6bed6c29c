#pragma once
// Engine-internal: what the truck and trailer controllers do alike with their chassis, the
// rigid body their dynamics build on and the wheel objects that show the wheels.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/physics/physics_world.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ref.h"

namespace tg {

// The object's own rigid body, or a new one of `mass` with its centre of mass `ride_height`
// above the object's origin.
Rigidbody& chassis_rigidbody(Object& object, float mass, float ride_height);

// The settings of the body's description that the dynamics do not take when they build it.
void apply_chassis_settings(phys::PhysicsWorld& world, phys::BodyId body,
                            const phys::BodyDesc& desc);

// Puts each wheel object where its wheel is; objects beyond the wheels, and gone ones, are left.
template <typename Dynamics>
void place_wheel_objects(const Dynamics& dynamics, const std::vector<Ref<Object>>& wheel_objects) {
    const int count = std::min<int>(dynamics.wheel_count(), static_cast<int>(wheel_objects.size()));
    for (int i = 0; i < count; ++i) {
        if (Object* wheel = wheel_objects[static_cast<std::size_t>(i)].get()) {
            phys::Pose pose = dynamics.wheel_pose(i);
            wheel->transform().set_position(pose.position);
            wheel->transform().set_rotation(pose.rotation);
        }
    }
}

}  // namespace tg
