// The mobile control schemes, the on-screen controls and the input the player's vehicle reads.
#include <algorithm>
#include <cmath>

#include "engine/vehicle/vehicle_system.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/vehicle.h"

namespace tg {

// Adds the system when the world has none. Code that must not create it as a side effect asks
// world.system directly and handles null.
VehicleSystem& VehicleSystem::of(World& world) {
    if (auto* system = world.system<VehicleSystem>()) return *system;
    return world.add_system<VehicleSystem>();
}

// ---- settings -----------------------------------------------------------------------------

const char* to_string(ControlScheme scheme) {
    switch (scheme) {
        case ControlScheme::TouchButtons:
            return "touch buttons";
        case ControlScheme::Tilt:
            return "tilt";
        case ControlScheme::SteeringWheel:
            return "steering wheel";
        case ControlScheme::Joystick:
            return "joystick";
    }
    return "?";
}

VehicleSettings& VehicleSettings::of(World& world) {
    return VehicleSystem::of(world).settings();
}

void VehicleSettings::set_control_scheme(ControlScheme scheme) {
    if (scheme == scheme_) return;
    // Stored before the event is raised, so a listener that asks for the current scheme gets the
    // new one. Setting the same scheme again raises nothing.
    scheme_ = scheme;
    changed.raise(scheme);
}

// Cycles touch buttons, tilt, steering wheel and back to touch buttons. Joystick is outside the
// cycle: from there a step changes nothing.
ControlScheme VehicleSettings::step_control_scheme() {
    switch (scheme_) {
        case ControlScheme::TouchButtons:
            set_control_scheme(ControlScheme::Tilt);
            break;
        case ControlScheme::Tilt:
            set_control_scheme(ControlScheme::SteeringWheel);
            break;
        case ControlScheme::SteeringWheel:
            set_control_scheme(ControlScheme::TouchButtons);
            break;
        case ControlScheme::Joystick:
            break;
    }
    return scheme_;
}

// Must stay the mirror of scheme_for_index: Tilt gives 1, and 1 gives Tilt. Joystick has no index,
// and its -1 is refused on the way back.
int VehicleSettings::control_index(ControlScheme scheme) {
    switch (scheme) {
        case ControlScheme::SteeringWheel:
            return 0;
        case ControlScheme::Tilt:
            return 1;
        case ControlScheme::TouchButtons:
            return 2;
        case ControlScheme::Joystick:
            return -1;
    }
    return -1;
}

std::optional<ControlScheme> VehicleSettings::scheme_for_index(int index) {
    switch (index) {
        case 0:
            return ControlScheme::SteeringWheel;
        case 1:
            return ControlScheme::Tilt;
        case 2:
            return ControlScheme::TouchButtons;
        default:
            return std::nullopt;
    }
}

bool VehicleSettings::set_control_index(int index) {
    auto scheme = scheme_for_index(index);
    // An unknown index leaves the scheme as it was. True means the index was valid, even if that
    // scheme was already set.
    if (!scheme) return false;
    set_control_scheme(*scheme);
    return true;
}

// ---- on-screen controls -------------------------------------------------------------------

void HoldButton::on_disable() {
    Button::on_disable();
    // A button hidden while pressed must not go on counting as held, or read_driver_input would
    // keep its pedal down.
    held_ = false;
}

void PedalButton::on_enable() {
    // Looks the system up without adding one, so enabling a button in a world with no vehicle
    // system registers nothing.
    if (auto* system = world().system<VehicleSystem>()) system->add(*this);
}

void SteerButton::on_enable() {
    if (auto* system = world().system<VehicleSystem>()) system->add(*this);
}

void SteeringWheel::on_enable() {
    if (auto* system = world().system<VehicleSystem>()) system->add(*this);
}

void SteeringWheel::drag(const PointerEventData& data) {
    dragged_ = true;
    // Only sideways movement turns the wheel, and the clamp stops it at either end. At 0.5 degrees
    // per pixel and a limit of 90, a 40 pixel drag from 80 would give 100 and is held at 90.
    angle_ = std::clamp(angle_ + data.delta.x * degrees_per_pixel, -max_angle, max_angle);
    transform().set_local_euler_angles({0, 0, -angle_});
}

void SteeringWheel::update() {
    if (dragged_ || angle_ == 0) return;
    // Turns back to the centre once nobody drags. Unscaled time keeps the speed the same when game
    // time is slowed or stopped; at 200 degrees a second, a 0.02 s frame takes off 4 degrees.
    angle_ = move_towards(angle_, 0, return_speed * time().unscaled_delta_time());
    transform().set_local_euler_angles({0, 0, -angle_});
}

void SteeringWheel::on_disable() {
    Control::on_disable();
    dragged_ = false;
    // Angle and picture are reset together and at once, so the wheel is straight when it is shown
    // again.
    angle_ = 0;
    transform().set_local_euler_angles({0, 0, 0});
}

void MobileControls::show(ControlScheme scheme) {
    // A panel that is not set is skipped, so a scene needs to supply only the panels it has.
    auto set = [](const Ref<Object>& panel, bool on) {
        if (panel) panel->set_active(on);
    };
    set(TouchButtonsPanel, scheme == ControlScheme::TouchButtons);
    set(TiltPanel, scheme == ControlScheme::Tilt);
    set(SteeringWheelPanel, scheme == ControlScheme::SteeringWheel);
    set(JoystickPanel, scheme == ControlScheme::Joystick);
}

void MobileControls::on_enable() {
    VehicleSettings& settings = VehicleSettings::of(world());
    // The handler holds a reference rather than a bare this, so a call that comes after the
    // component is gone does nothing.
    Ref<MobileControls> self(this);
    token_ = settings.changed.add([self](ControlScheme scheme) {
        if (self) self->show(scheme);
    });
    // The event reports later changes only, so the scheme already in force has to be shown once by
    // hand.
    show(settings.control_scheme());
}

void MobileControls::on_disable() {
    if (auto* system = world().system<VehicleSystem>()) system->settings().changed.remove(token_);
    token_ = {};
}

// ---- the player's input -------------------------------------------------------------------

DriverInput read_driver_input(World& world) {
    DriverInput in;
    Input& input = Input::of(world);
    // Both keys held cancel out: 1 - 1 = 0.
    float steer = (input.key("right") ? 1.0f : 0.0f) - (input.key("left") ? 1.0f : 0.0f);
    if (input.key("throttle")) in.throttle = 1;
    if (input.key("brake")) in.brake = 1;
    VehicleSystem& system = VehicleSystem::of(world);
    const ControlScheme scheme = system.settings().control_scheme();
    for (HoldButton* button : system.buttons()) {
        if (!button->held()) continue;
        // Pedals count in every scheme, steering buttons only while touch buttons are chosen.
        if (auto* pedal = dynamic_cast<PedalButton*>(button)) {
            (pedal->pedal == PedalButton::Pedal::Gas ? in.throttle : in.brake) = 1;
        } else if (auto* side = dynamic_cast<SteerButton*>(button);
                   side && scheme == ControlScheme::TouchButtons) {
            steer += side->side == SteerButton::Side::Right ? 1.0f : -1.0f;
        }
    }
    // A game controller's stick steers whichever on-screen scheme is shown.
    steer += input.axis("controller_x");
    switch (scheme) {
        case ControlScheme::SteeringWheel: {
            auto wheels = system.wheels();
            if (!wheels.empty()) steer += wheels.front()->value();
            break;
        }
        case ControlScheme::Tilt:
            steer += input.axis("tilt");
            break;
        case ControlScheme::Joystick: {
            steer += input.axis("joystick_x");
            float y = input.axis("joystick_y");
            // One axis drives both pedals: 0.6 gives throttle 0.6 and leaves the brake alone, -0.6
            // the reverse. Taking the maximum keeps a pedal already held by key or button at 1.
            in.throttle = std::max(in.throttle, y);
            in.brake = std::max(in.brake, -y);
            break;
        }
        case ControlScheme::TouchButtons:
            break;
    }
    // Steering sources are summed and limited only here, so they can offset each other: the left
    // key with a stick at 0.5 gives -0.5, while the right key gives 1.5, cut to 1.
    in.steer = std::clamp(steer, -1.0f, 1.0f);
    in.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
    in.brake = std::clamp(in.brake, 0.0f, 1.0f);
    return in;
}

// ---- the scene manager --------------------------------------------------------------------

VehicleSceneManager* VehicleSceneManager::of(World& world) {
    auto* system = world.system<VehicleSystem>();
    if (!system) return nullptr;
    auto managers = system->managers();
    return managers.empty() ? nullptr : managers.front();
}

void VehicleSceneManager::awake() {
    VehicleSystem::of(world()).add(*this);
}

VehicleController* VehicleSceneManager::active_player_vehicle(World& world) {
    if (VehicleSceneManager* manager = of(world)) {
        // The manager's own choice comes first, but only while it is enabled. Otherwise the first
        // listed vehicle that takes player input is used, and null is returned if there is none.
        if (VehicleController* v = manager->player_vehicle.get(); v && v->is_active_and_enabled()) {
            return v;
        }
    }
    auto* system = world.system<VehicleSystem>();
    if (!system) return nullptr;
    for (VehicleController* v : system->vehicles()) {
        if (v->player_input) return v;
    }
    return nullptr;
}

}  // namespace tg
