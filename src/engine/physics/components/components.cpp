// Rigid body and collider settings: kept on the component, passed on to the body when there
// is one. Settings the physics world cannot change in place rebuild the body.
#include <cmath>
#include <string>

#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace tg {
namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PhysicsSystem* system_of(const Component& c) {
    return c.world().system<PhysicsSystem>();
}

}  // namespace

// ---- Rigidbody ----------------------------------------------------------------------------

void Rigidbody::set_mass(float mass) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too;
    // infinity needs the second test.
    if (!(mass > 0) || !std::isfinite(mass)) {
        log().error("Rigidbody " + name() + ": mass must be positive, not " + std::to_string(mass));
        return;
    }
    mass_ = mass;
    if (body_) system_of(*this)->backend().set_mass(body_, mass);
}

void Rigidbody::set_kinematic(bool kinematic) {
    kinematic_ = kinematic;
    if (body_) system_of(*this)->backend().set_kinematic(body_, kinematic);
}

void Rigidbody::set_linear_drag(float rate) {
    if (!(rate >= 0) || !std::isfinite(rate)) {
        log().error("Rigidbody " + name() + ": drag must be zero or positive");
        return;
    }
    linear_drag_ = rate;
    if (body_) system_of(*this)->backend().set_linear_drag(body_, rate);
}

// Linear drag is changed on the existing body, but this setting goes through rigidbody_gone(). The
// new value must be stored before that call so that the rebuilt body can pick it up.
void Rigidbody::set_angular_drag(float rate) {
    if (!(rate >= 0) || !std::isfinite(rate)) {
        log().error("Rigidbody " + name() + ": drag must be zero or positive");
        return;
    }
    angular_drag_ = rate;
    if (body_) system_of(*this)->rigidbody_gone(*this, true);
}

void Rigidbody::set_angular_factor(Vec3 factor) {
    if (!finite(factor)) {
        log().error("Rigidbody " + name() + ": angular factor must be finite");
        return;
    }
    angular_factor_ = factor;
    if (body_) system_of(*this)->rigidbody_gone(*this, true);
}

void Rigidbody::set_center_of_mass(Vec3 local) {
    if (!finite(local)) {
        log().error("Rigidbody " + name() + ": centre of mass must be finite");
        return;
    }
    center_of_mass_ = local;
    if (body_) system_of(*this)->rigidbody_gone(*this, true);
}

void Rigidbody::set_friction(float friction) {
    if (!(friction >= 0) || !std::isfinite(friction)) {
        log().error("Rigidbody " + name() + ": friction must be zero or positive");
        return;
    }
    friction_ = friction;
    if (body_) system_of(*this)->rigidbody_gone(*this, true);
}

void Rigidbody::set_restitution(float restitution) {
    if (!(restitution >= 0) || !std::isfinite(restitution)) {
        log().error("Rigidbody " + name() + ": restitution must be zero or positive");
        return;
    }
    restitution_ = restitution;
    if (body_) system_of(*this)->rigidbody_gone(*this, true);
}

// Without a body this is zero, even while a velocity given earlier is still waiting in
// carried_velocity_.
Vec3 Rigidbody::velocity() const {
    if (!body_) return {};
    return system_of(*this)->backend().velocity(body_);
}

Vec3 Rigidbody::angular_velocity() const {
    if (!body_) return {};
    return system_of(*this)->backend().angular_velocity(body_);
}

// Refused for kinematic bodies, whose velocity comes from the moves made with move_pose(). A
// refused call leaves both the body and the carried value unchanged.
void Rigidbody::set_velocity(Vec3 velocity) {
    if (!finite(velocity) || kinematic_) {
        log().error("Rigidbody " + name() + ": only a dynamic body takes a finite velocity");
        return;
    }
    if (body_) {
        system_of(*this)->backend().set_velocity(body_, velocity);
    } else {
        carried_velocity_ = velocity;  // given to the body when it is made
    }
}

void Rigidbody::set_angular_velocity(Vec3 radians_per_second) {
    if (!finite(radians_per_second) || kinematic_) {
        log().error("Rigidbody " + name() + ": only a dynamic body takes a finite spin");
        return;
    }
    if (body_) {
        system_of(*this)->backend().set_angular_velocity(body_, radians_per_second);
    } else {
        // Waits for a body in the same way as the carried velocity; a second call before then
        // replaces the first.
        carried_spin_ = radians_per_second;
    }
}

void Rigidbody::add_impulse(Vec3 impulse) {
    if (!finite(impulse)) {
        log().error("Rigidbody " + name() + ": impulse must be finite");
        return;
    }
    // With no body the impulse is dropped. It is not carried over like a velocity, so callers that
    // need the push must wait until the body exists.
    if (body_) system_of(*this)->backend().apply_impulse(body_, impulse);
}

void Rigidbody::move_pose(Vec3 position, Quat rotation) {
    // One test covers the whole rotation: a NaN or infinity in any component makes the sum
    // non-finite, and opposite infinities add up to NaN. The length is not checked here;
    // set_rotation() normalises it.
    if (!finite(position) || !std::isfinite(rotation.x + rotation.y + rotation.z + rotation.w)) {
        log().error("Rigidbody " + name() + ": pose must be finite");
        return;
    }
    // The next step moves the body there: a kinematic one with the velocity of the move.
    transform().set_position(position);
    transform().set_rotation(rotation);
}

// ---- colliders ----------------------------------------------------------------------------

Rigidbody* Collider::attached_rigidbody() const {
    // Looked up on each call and not stored, so a collider moved under another object finds its
    // new rigid body without being told.
    return object().get_component_in_parent<Rigidbody>(true);
}

void Collider::set_trigger(bool trigger) {
    // Setting the same value again returns early, which spares the work behind changed(). The
    // other collider setters report a change even for an equal value.
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    changed();
}

void Collider::set_center(Vec3 center) {
    if (!finite(center)) {
        log().error("Collider " + name() + ": centre must be finite");
        return;
    }
    center_ = center;
    changed();
}

void BoxCollider::set_size(Vec3 size) {
    // Each side must be above zero, so a flat box such as (2, 0, 1) is refused and the previous
    // size stays.
    if (!finite(size) || !(size.x > 0 && size.y > 0 && size.z > 0)) {
        log().error("BoxCollider " + name() + ": size must be positive");
        return;
    }
    size_ = size;
    changed();
}

void SphereCollider::set_radius(float radius) {
    if (!(radius > 0) || !std::isfinite(radius)) {
        log().error("SphereCollider " + name() + ": radius must be positive");
        return;
    }
    radius_ = radius;
    changed();
}

void CapsuleCollider::set_radius(float radius) {
    if (!(radius > 0) || !std::isfinite(radius)) {
        log().error("CapsuleCollider " + name() + ": radius must be positive");
        return;
    }
    radius_ = radius;
    changed();
}

// Height is checked on its own and not against the radius, so the two can be set in either order.
void CapsuleCollider::set_height(float height) {
    if (!(height > 0) || !std::isfinite(height)) {
        log().error("CapsuleCollider " + name() + ": height must be positive");
        return;
    }
    height_ = height;
    changed();
}

void MeshCollider::set_mesh(std::shared_ptr<const MeshData> mesh) {
    // The mesh is shared, not copied, and null is accepted without a message, which leaves the
    // collider with no mesh.
    mesh_ = std::move(mesh);
    changed();
}

}  // namespace tg
