/*
 * Gives a vehicle object its rigid body, keeping one that is already there as it is, and passes
 * linear drag and the kinematic state on to the physics body once that exists.
 */
#include "engine/vehicle/chassis.h"

namespace tg {

Rigidbody& chassis_rigidbody(Object& object, float mass, float ride_height) {
    if (Rigidbody* body = object.get_component<Rigidbody>()) return *body;
    Rigidbody& body = object.add_component<Rigidbody>();
    body.set_mass(mass);
    body.set_center_of_mass({0, ride_height, 0});
    return body;
}

void apply_chassis_settings(phys::PhysicsWorld& world, phys::BodyId body,
                            const phys::BodyDesc& desc) {
    world.set_linear_drag(body, desc.linear_drag);
    if (desc.motion == phys::Motion::Kinematic) world.set_kinematic(body, true);
}

}  // namespace tg
