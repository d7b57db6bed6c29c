// Ready-made truck and trailer object trees.
#include <string>

#include "engine/physics/trailer_dynamics.h"
#include "engine/physics/truck_dynamics.h"
#include "engine/vehicle/chassis.h"
#include "platform/render.h"
#include "platform/vehicle.h"

namespace tg {
namespace {

constexpr int kPlayerLayer = 8;
// Two attach points of this radius begin to overlap when their centres are less than 1.2 apart.
constexpr float kAttachRadius = 0.6f;

// Collider offsets are measured from the centre of mass, which chassis_rigidbody puts ride_height
// above the origin, so each box is raised by that much. Half extents are doubled to full size:
// 1.25 becomes 2.5.
void add_box_colliders(Object& root, const std::vector<phys::Collider>& boxes, float ride_height) {
    for (const phys::Collider& c : boxes) {
        auto& box = root.add_component<BoxCollider>();
        box.set_size(c.half_extents * 2);
        box.set_center(c.offset.position + Vec3{0, ride_height, 0});
    }
}

void add_model(Object& root, const char* model, Bounds bounds, Color color) {
    Object& body = root.world().create_object("Body", &root);
    auto& renderer = body.add_component<MeshRenderer>();
    renderer.set_model(model, bounds);
    // Each built object gets a material of its own, so recolouring one vehicle leaves the others
    // as they are.
    auto material = std::make_shared<Material>(std::string(model) + "Paint");
    material->color = color;
    renderer.set_material(material);
}

// The result keeps the order of the wheel parameters, because place_wheel_objects pairs entry i
// with wheel i of the dynamics.
std::vector<Ref<Object>> add_wheels(Object& root, const std::vector<phys::WheelParams>& wheels,
                                    float ride_height) {
    std::vector<Ref<Object>> out;
    auto rubber = std::make_shared<Material>("Tyre");
    rubber->color = {0.08f, 0.08f, 0.08f, 1};
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        const phys::WheelParams& w = wheels[i];
        Object& wheel = root.world().create_object("Wheel[" + std::to_string(i) + "]", &root);
        // The wheel hangs its rest length below its connection point. With a connection at -0.2, a
        // ride height of 1 and a rest length of 0.3 it sits at 0.5 above the origin.
        wheel.transform().set_local_position(w.connection +
                                             Vec3{0, ride_height - w.rest_length, 0});
        // The tyre is a child so that its own turn and scale survive: the wheel object's position
        // and rotation are overwritten from the physics pose.
        Object& tyre = root.world().create_object("Tyre", &wheel);
        tyre.transform().set_local_euler_angles({0, 0, 90});
        // The diameter goes on the two axes across the cylinder and the width along it, so a
        // radius of 0.5 gives {1, 0.2, 1}. The quarter turn above then lays that axis along the
        // axle.
        tyre.transform().set_local_scale({2 * w.radius, 0.2f, 2 * w.radius});
        tyre.add_component<MeshRenderer>().set_primitive(PrimitiveKind::Cylinder);
        tyre.get_component<MeshRenderer>()->set_material(rubber);
        out.emplace_back(wheel);
    }
    return out;
}

Object& add_attach_point(Object& root, const std::string& name, Vec3 at) {
    Object& point = root.world().create_object(name, &root);
    point.transform().set_local_position(at);
    auto& sphere = point.add_component<SphereCollider>();
    sphere.set_radius(kAttachRadius);
    // As a trigger the sphere reports overlaps to TrailerAttachPoint without pushing the other
    // vehicle away.
    sphere.set_trigger(true);
    point.add_component<TrailerAttachPoint>();
    return point;
}

}  // namespace

ObjectTemplate truck_template(std::string name, TruckSpec spec) {
    return {
        std::move(name), [spec](Object& root) {
            // The lambda owns a copy of the spec, so the template can be used long after the
            // caller's spec is gone. Boxes, wheels and hitch come from the default truck
            // parameters, not from the spec.
            const phys::TruckParams params;
            const float ride = spec.ride_height;
            root.set_layer(kPlayerLayer);
            root.set_tag("Player");
            chassis_rigidbody(root, spec.mass, ride);
            add_box_colliders(root, params.colliders, ride);
            auto& controller = root.add_component<VehicleController>();
            controller.spec = spec;
            add_model(root, "truck", Bounds::from_min_max({-1.3f, 0, -3.6f}, {1.3f, 3.2f, 3.4f}),
                      Color::rgba8(200, 40, 30));
            controller.wheel_objects = add_wheels(root, params.wheels, ride);

            Object& pap = add_attach_point(root, "PAP", params.hitch_point + Vec3{0, ride, 0});
            pap.set_layer(kPlayerLayer);
            pap.set_tag("PAP");

            Object& lamps = root.world().create_object("HeadLamps", &root);
            lamps.transform().set_local_position({0, 1.2f, 3.4f});
            auto& lamp = lamps.add_component<Light>();
            lamp.set_type(LightType::Spot);
            lamp.set_range(40);
            // The lamp starts dark; the controller is given a reference to it just below.
            lamp.set_intensity(0);
            controller.head_lamps.emplace_back(lamp);
            auto glass = std::make_shared<Material>("HeadLight");
            controller.head_light_materials.push_back(glass);
            controller.brake_light_materials.push_back(std::make_shared<Material>("BrakeLight"));
            controller.left_indicator_materials.push_back(
                std::make_shared<Material>("LeftIndicator"));
            controller.right_indicator_materials.push_back(
                std::make_shared<Material>("RightIndicator"));
        }};
}

ObjectTemplate trailer_template(std::string name, TrailerSpec spec) {
    return {std::move(name), [spec](Object& root) {
                const phys::TrailerParams params;
                const float ride = spec.ride_height;
                // The body is added before the controller. When TrailerController::awake calls
                // chassis_rigidbody again, it finds this one and does not set up a second.
                chassis_rigidbody(root, spec.mass, ride);
                add_box_colliders(root, params.colliders, ride);
                auto& controller = root.add_component<TrailerController>();
                controller.spec = spec;
                add_model(root, "trailer",
                          Bounds::from_min_max({-1.3f, 0, -5.0f}, {1.3f, 4.0f, 4.5f}),
                          Color::rgba8(220, 220, 225));
                controller.wheel_objects = add_wheels(root, params.wheels, ride);
                add_attach_point(root, "AttachPoint", params.kingpin + Vec3{0, ride, 0});
            }};
}

}  // namespace tg
