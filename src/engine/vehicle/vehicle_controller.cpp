// The truck controller: the player's (or a driver's) inputs to the ray-cast wheels, the
// gearbox and engine switch, the lights and the horn.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/components/body_provider.h"
#include "engine/physics/trailer_dynamics.h"
#include "engine/physics/truck_dynamics.h"
#include "engine/vehicle/chassis.h"
#include "engine/vehicle/vehicle_system.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace tg {
namespace {

float clamp_input(float value, float low, float high) {
    // std::clamp would let NaN through, so NaN and infinity become 0, which is no input at all.
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0f;
}

phys::Gear to_phys(Gear gear) {
    switch (gear) {
        case Gear::Forward:
            return phys::Gear::Forward;
        case Gear::Reverse:
            return phys::Gear::Reverse;
        case Gear::Neutral:
            break;
    }
    return phys::Gear::Neutral;
}

void set_emission(const std::vector<MaterialPtr>& materials, bool on) {
    // The flag and the shader keyword are switched together so that the two agree. Empty slots in
    // the list are skipped.
    for (const MaterialPtr& m : materials) {
        if (!m) continue;
        m->emission_enabled = on;
        if (on) {
            m->enable_keyword("_EMISSION");
        } else {
            m->disable_keyword("_EMISSION");
        }
    }
}

}  // namespace

// Builds the truck's physics on behalf of its rigidbody. While `truck` is null the controller
// still accepts and stores inputs, but reports zero speed, not grounded and no trailer.
struct VehicleController::Impl : BodyProvider {
    explicit Impl(VehicleController& o) : owner(o) {}

    phys::BodyId make_body(phys::PhysicsWorld& world, const phys::BodyDesc& desc) override {
        phys::TruckParams params;
        params.mass = desc.mass;
        params.layer = desc.layer;
        // Mass, layer, colliders and pose come from the rigidbody's description, while the engine,
        // steering and speed limits come from the owner's spec.
        params.colliders = desc.colliders;
        params.max_engine_torque = owner.spec.max_engine_torque;
        params.max_steer_deg = owner.spec.max_steer_deg;
        params.governed_speed_kmh = owner.spec.governed_speed_kmh;
        params.max_reverse_kmh = owner.spec.max_reverse_kmh;
        std::string error;
        truck = phys::TruckDynamics::create(world, params, desc.pose, &error);
        // On failure `truck` stays null and the body is reported as absent, so the other methods
        // take their no-truck paths.
        if (!truck) {
            owner.world().log().error("VehicleController " + owner.name() + ": " + error);
            return phys::kNoBody;
        }
        apply_chassis_settings(world, truck->body(), desc);
        // Inputs set before the body existed, or kept from an earlier body, reach the new truck
        // here without waiting for the next physics step.
        owner.apply_inputs();
        return truck->body();
    }

    void release_body(phys::PhysicsWorld&, phys::BodyId) override { truck.reset(); }

    VehicleController& owner;
    std::unique_ptr<phys::TruckDynamics> truck;
};

VehicleController::VehicleController() : impl_(std::make_unique<Impl>(*this)) {}

VehicleController::~VehicleController() = default;

void VehicleController::awake() {
    Rigidbody& body = chassis_rigidbody(object(), spec.mass, spec.ride_height);
    rigidbody_ = body;
    // From here on the rigidbody gets its body from Impl, which must therefore stay alive until
    // on_destroy detaches it.
    set_body_provider(body, impl_.get());
    VehicleSystem::of(world()).add(*this);
}

void VehicleController::on_destroy() {
    // The rigidbody may outlive this component, so the provider is detached before Impl goes away;
    // otherwise the body would hold a dangling pointer.
    if (Rigidbody* body = rigidbody_.get()) set_body_provider(*body, nullptr);
    impl_->truck.reset();
}

phys::TruckDynamics* VehicleController::dynamics() const {
    return impl_->truck.get();
}

void VehicleController::set_engine_on(bool on) {
    engine_on_ = on;
    apply_inputs();
}

void VehicleController::set_gear(Gear gear) {
    gear_ = gear;
    apply_inputs();
}

void VehicleController::set_throttle(float value) {
    // Only stored here: throttle, brake and steering reach the truck at the next apply_inputs,
    // while the engine switch and gear are applied at once.
    throttle_ = clamp_input(value, 0, 1);
}

void VehicleController::set_brake(float value) {
    brake_ = clamp_input(value, 0, 1);
}

void VehicleController::set_steering(float value) {
    steering_ = clamp_input(value, -1, 1);
}

float VehicleController::max_engine_torque() const {
    return spec.max_engine_torque;
}

void VehicleController::set_max_engine_torque(float newton_metres) {
    // Written as a negated comparison so that NaN fails it too; infinity needs the second test. A
    // refused value leaves the old torque in force.
    if (!(newton_metres >= 0) || !std::isfinite(newton_metres)) {
        log().error("VehicleController " + name() + ": maximum engine torque must be zero or more");
        return;
    }
    spec.max_engine_torque = newton_metres;
    if (impl_->truck) impl_->truck->set_max_engine_torque(newton_metres);
}

// Moves the truck and any coupled trailer as one rigid group and stops both. With no turn, a truck
// at the origin with its trailer at (0, 0, -8), placed at (100, 0, 50), leaves the trailer at
// (100, 0, 42).
void VehicleController::place_at(Vec3 position, Quat rotation) {
    auto stop = [](Rigidbody* body) {
        // Kinematic bodies are left alone, as they are not driven by their velocity.
        if (body && !body->is_kinematic()) {
            body->set_velocity({});
            body->set_angular_velocity({});
        }
    };
    if (TrailerController* towed = trailer()) {
        const Transform& own = transform();
        Transform& t = towed->transform();
        // The trailer's offset and turn are taken in the truck's own frame, so this must happen
        // before the truck's transform changes below.
        Quat inverse = own.rotation().inverse();
        Vec3 offset = inverse * (t.position() - own.position());
        Quat turn = inverse * t.rotation();
        t.set_position(position + rotation * offset);
        t.set_rotation(rotation * turn);
        stop(towed->rigidbody());
    }
    transform().set_position(position);
    transform().set_rotation(rotation);
    stop(rigidbody());
}

float VehicleController::speed_kmh() const {
    return impl_->truck ? impl_->truck->speed_kmh() : 0.0f;
}

bool VehicleController::grounded() const {
    return impl_->truck && impl_->truck->grounded();
}

TrailerController* VehicleController::trailer() const {
    auto* system = world().system<VehicleSystem>();
    if (!system || !impl_->truck || !impl_->truck->trailer()) return nullptr;
    // Physics knows only the coupled dynamics object, so the matching component is found by
    // comparing pointers. This searches the world's trailers on every call.
    for (TrailerController* t : world().find_objects_of_type<TrailerController>()) {
        if (t->dynamics() == impl_->truck->trailer()) return t;
    }
    return nullptr;
}

void VehicleController::update() {
    if (!player_input || !Input::of(world()).key_down("horn")) return;
    // Without this test one key press would sound the horn of every vehicle that accepts player
    // input.
    if (VehicleSceneManager::active_player_vehicle(world()) == this) sound_horn();
}

void VehicleController::fixed_update() {
    // For the vehicle being driven, the player's input overwrites whatever the setters stored, on
    // every physics step. Other vehicles keep the values their driver code last set.
    if (player_input && VehicleSceneManager::active_player_vehicle(world()) == this) {
        DriverInput in = read_driver_input(world());
        throttle_ = in.throttle;
        brake_ = in.brake;
        steering_ = in.steer;
    }
    apply_inputs();
}

void VehicleController::apply_inputs() {
    phys::TruckDynamics* truck = impl_->truck.get();
    if (!truck) return;
    truck->set_engine_on(engine_on_);
    truck->set_gear(to_phys(gear_));
    truck->set_throttle(throttle_);
    truck->set_brake(brake_);
    truck->set_steer(steering_);
    // Code may write to `spec` directly, without the setter; comparing on each step picks that up
    // and passes the torque on only when it differs.
    if (truck->max_engine_torque() != spec.max_engine_torque)
        truck->set_max_engine_torque(spec.max_engine_torque);
}

void VehicleController::late_update() {
    if (const phys::TruckDynamics* truck = impl_->truck.get()) {
        place_wheel_objects(*truck, wheel_objects);
    }
    // Run every frame even without a truck, because the indicators blink with time and the brake
    // lights follow an input that changes without a call to show_lights.
    show_lights();
}

// ---- lights and horn ----------------------------------------------------------------------

void VehicleController::set_head_lights(HeadLightMode mode) {
    head_lights_ = mode;
    show_lights();
}

// Cycles Off, On, High and back to Off.
void VehicleController::step_head_lights() {
    switch (head_lights_) {
        case HeadLightMode::Off:
            set_head_lights(HeadLightMode::On);
            break;
        case HeadLightMode::On:
            set_head_lights(HeadLightMode::High);
            break;
        case HeadLightMode::High:
            set_head_lights(HeadLightMode::Off);
            break;
    }
}

void VehicleController::set_left_indicator(bool on) {
    left_ = on;
    // Left, right and hazard exclude one another: switching one on clears the other two, while
    // switching one off leaves the others as they are.
    if (on) right_ = hazard_ = false;
    show_lights();
}

void VehicleController::set_right_indicator(bool on) {
    right_ = on;
    if (on) left_ = hazard_ = false;
    show_lights();
}

void VehicleController::set_hazard(bool on) {
    hazard_ = on;
    if (on) left_ = right_ = false;
    show_lights();
}

bool VehicleController::indicators_lit() const {
    if (!left_ && !right_ && !hazard_) return false;
    // Lit for the first half of each period: at 2.25 periods the remainder is a quarter, so lit;
    // at 2.75 it is three quarters, so dark. The phase comes from the clock and not from the
    // moment of switching on, so an indicator may begin dark.
    return std::fmod(time().time(), kIndicatorPeriod) < kIndicatorPeriod / 2;
}

void VehicleController::show_lights() {
    // The mode indexes head_lamp_intensity, so the enum's values and the order of that array must
    // stay in step.
    const int mode = static_cast<int>(head_lights_);
    set_emission(head_light_materials, head_lights_ != HeadLightMode::Off);
    for (const Ref<Light>& lamp : head_lamps) {
        // A lamp may have been destroyed since it was assigned, so each reference is checked.
        if (Light* l = lamp.get()) l->set_intensity(head_lamp_intensity[mode]);
    }
    set_emission(brake_light_materials, brake_ > 0);
    const bool lit = indicators_lit();
    // Hazard lights both sides from the same `lit` value, so they blink together.
    set_emission(left_indicator_materials, lit && (left_ || hazard_));
    set_emission(right_indicator_materials, lit && (right_ || hazard_));
}

void VehicleController::sound_horn() {
    // The count goes up before the event is raised, so listeners already see the new total.
    ++horn_count_;
    horn_sounded.raise();
}

}  // namespace tg
