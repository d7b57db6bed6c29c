// The driving camera: trails its vehicle from behind and above.
#include <cmath>

#include "platform/render.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace tg {
namespace {

// The share of the way to close this frame for a damping rate per second.
float approach(float rate, float dt) {
    // Exponential decay makes the smoothing independent of the frame rate: two frames of 0.01 s
    // leave the same gap as one of 0.02 s. At rate 5 and dt 0.02 the share is 1 - e^-0.1, about
    // 0.095. A rate of zero or less turns smoothing off and closes the whole gap at once.
    return rate > 0 ? 1.0f - std::exp(-rate * dt) : 1.0f;
}

}  // namespace

void VehicleCamera::set_follow_distance(float distance) {
    if (!std::isfinite(distance)) return;
    distance_ = distance;
}

void VehicleCamera::set_follow_height(float height) {
    if (!std::isfinite(height)) return;
    height_ = height;
}

Camera* VehicleCamera::camera() const {
    if (object().child_count() == 0 || object().child(0).child_count() == 0) return nullptr;
    return object().child(0).child(0).get_component<Camera>();
}

// An explicit target wins; otherwise the active player vehicle is looked up on each call, so the
// camera follows a change of vehicle by itself.
Object* VehicleCamera::current_target() const {
    if (Object* t = target.get()) return t;
    VehicleController* vehicle = VehicleSceneManager::active_player_vehicle(world());
    return vehicle ? &vehicle->object() : nullptr;
}

void VehicleCamera::snap() {
    follow(1, 1);
}

void VehicleCamera::late_update() {
    float dt = time().delta_time();
    follow(approach(position_damping, dt), approach(rotation_damping, dt));
}

void VehicleCamera::follow(float t_position, float t_rotation) {
    Object* t = current_target();
    if (!t) return;
    const Transform& aim = t->transform();
    Vec3 forward = aim.forward();
    // Drop the pitch so that a vehicle on a slope does not swing the camera up or down.
    forward.y = 0;
    forward = forward.normalized();
    // A vehicle pointing straight up or down has no level heading left, so world forward stands
    // in.
    if (forward == Vec3{}) forward = Vec3::forward();
    Vec3 wanted = aim.position() - forward * distance_ + Vec3::up() * height_;
    Transform& self = transform();
    self.set_position(lerp(self.position(), wanted, t_position));
    // Measured from the position just set, so the camera aims from where it now stands.
    Vec3 look = aim.position() + Vec3::up() * look_height - self.position();
    if (look.sqr_length() < 1e-6f) return;
    self.set_rotation(slerp(self.rotation(), Quat::look_rotation(look.normalized()), t_rotation));
}

ObjectTemplate vehicle_camera_template(std::string name) {
    return {std::move(name), [](Object& root) {
                root.add_component<VehicleCamera>();
                World& world = root.world();
                Object& pivot = world.create_object("Pivot", &root);
                Object& camera = world.create_object("Camera", &pivot);
                camera.add_component<Camera>();
            }};
}

}  // namespace tg
