#pragma once
// The vehicle package: the player's truck and its trailers on ray-cast wheels, the driving
// camera, the mobile control schemes with their on-screen controls, the trailer attach point
// and the scene manager that names the active player vehicle.
//
// A truck object carries a Rigidbody, its chassis colliders and a VehicleController; its
// origin is on the ground under the chassis, its centre of mass is the rigid body's. Each
// fixed step the controller hands its inputs (from the player's controls, or from whoever
// drives it when `player_input` is off) to the wheels. A trailer carries a Rigidbody, its
// colliders and a TrailerController, which couples when sent the message "AttachTrailer"
// with the vehicle.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg {

namespace phys {
class TruckDynamics;
class TrailerDynamics;
}  // namespace phys

class Light;
class Camera;
class TrailerController;

enum class Gear { Forward, Neutral, Reverse };
enum class HeadLightMode { Off, On, High };

// ---- control schemes ----------------------------------------------------------------------

enum class ControlScheme { TouchButtons, Tilt, SteeringWheel, Joystick };
const char* to_string(ControlScheme scheme);

// The package's global setting: which mobile control scheme steers the player's vehicle. It
// lives in memory as long as the world (the app's run).
class VehicleSettings {
  public:
    static VehicleSettings& of(World& world);

    ControlScheme control_scheme() const { return scheme_; }
    void set_control_scheme(ControlScheme scheme);
    // Touch buttons -> tilt -> steering wheel -> touch buttons; the joystick stays. Returns
    // the scheme now in use.
    ControlScheme step_control_scheme();

    // The game's control index: 0 steering wheel, 1 tilt, 2 touch buttons; the joystick has
    // none (-1). Other indices name no scheme.
    static int control_index(ControlScheme scheme);
    static std::optional<ControlScheme> scheme_for_index(int index);
    // False, and no change, for an index that names no scheme.
    bool set_control_index(int index);

    Event<ControlScheme> changed;

  private:
    ControlScheme scheme_ = ControlScheme::SteeringWheel;
};

// A UI button that is held while a pointer presses it (and let go when disabled).
class HoldButton : public Button {
  public:
    bool held() const { return held_; }
    void set_held(bool held) { held_ = held; }

  protected:
    void pointer_down(const PointerEventData&) override { held_ = true; }
    void pointer_up(const PointerEventData&) override { held_ = false; }
    void on_disable() override;

  private:
    bool held_ = false;
};

// The gas and brake pedals: their held flags are throttle and brake input, in every scheme.
class PedalButton : public HoldButton {
  public:
    enum class Pedal { Gas, Brake };
    Pedal pedal = Pedal::Gas;

  protected:
    void on_enable() override;
};

// Left and right buttons of the touch-button scheme.
class SteerButton : public HoldButton {
  public:
    enum class Side { Left, Right };
    Side side = Side::Left;

  protected:
    void on_enable() override;
};

// The on-screen steering wheel: dragging turns it (up to `max_angle` either way), letting go
// returns it to the centre at `return_speed` degrees per second.
class SteeringWheel : public Control {
  public:
    float max_angle = 450;
    float return_speed = 720;
    float degrees_per_pixel = 1.5f;

    float angle() const { return angle_; }  // degrees, positive to the right
    float value() const { return max_angle > 0 ? angle_ / max_angle : 0; }  // -1..1
    bool dragged() const { return dragged_; }

  protected:
    void on_enable() override;
    void update() override;
    void begin_drag(const PointerEventData&) override { dragged_ = true; }
    void drag(const PointerEventData& data) override;
    void end_drag(const PointerEventData&) override { dragged_ = false; }
    void pointer_up(const PointerEventData&) override { dragged_ = false; }
    bool takes_drags() const override { return true; }
    void on_disable() override;

  private:
    float angle_ = 0;
    bool dragged_ = false;
};

// On the vehicle-controls canvas: shows the panel of the scheme in use and hides the others.
class MobileControls : public Component {
  public:
    Ref<Object> TouchButtonsPanel;
    Ref<Object> TiltPanel;
    Ref<Object> SteeringWheelPanel;
    Ref<Object> JoystickPanel;

    void show(ControlScheme scheme);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    EventToken token_{};
};

// What the player's controls ask for this step, from the keyboard ("throttle", "brake",
// "left", "right"), a game controller's stick (the "controller_x" axis, in every scheme), the
// pedal buttons and the scheme in use (steer buttons, the wheel, the "tilt" axis, or the
// "joystick_x" / "joystick_y" axes).
struct DriverInput {
    float throttle = 0;  // 0..1
    float brake = 0;     // 0..1
    float steer = 0;     // -1 left .. 1 right
};
DriverInput read_driver_input(World& world);

// ---- the truck ----------------------------------------------------------------------------

// A truck's build, read when its body is made. The defaults are a 9 t two-axle-drive tractor.
struct TruckSpec {
    float mass = 9000;
    float max_engine_torque = 1000;  // N m
    float max_steer_deg = 35;
    float governed_speed_kmh = 95;
    float max_reverse_kmh = 20;
    float ride_height = 0.95f;  // centre of mass above the ground at rest
};

class VehicleController : public Component {
  public:
    VehicleController();
    ~VehicleController() override;

    TruckSpec spec;
    // On: the player's controls drive it every fixed step. Off: set_throttle / set_brake /
    // set_steering do (an autopilot, a cutscene).
    bool player_input = true;
    // Objects posed on the wheels each frame (in wheel order: front pair, then the rear axles).
    std::vector<Ref<Object>> wheel_objects;
    // Light looks: emission on with the mode or the blink; lamps by mode (off, on, high).
    std::vector<MaterialPtr> head_light_materials;
    std::vector<Ref<Light>> head_lamps;
    float head_lamp_intensity[3] = {0, 1, 2};
    std::vector<MaterialPtr> brake_light_materials;
    std::vector<MaterialPtr> left_indicator_materials;
    std::vector<MaterialPtr> right_indicator_materials;
    static constexpr double kIndicatorPeriod = 0.7;  // seconds per on-off blink

    bool engine_on() const { return engine_on_; }
    void set_engine_on(bool on);
    void toggle_engine() { set_engine_on(!engine_on_); }
    Gear gear() const { return gear_; }
    void set_gear(Gear gear);

    // Inputs, clamped (a value that is not a number counts as 0).
    float throttle() const { return throttle_; }
    void set_throttle(float value);
    float brake() const { return brake_; }
    void set_brake(float value);
    float steering() const { return steering_; }
    void set_steering(float value);

    float max_engine_torque() const;
    // Zero or more N m; anything else is refused with an error and changes nothing.
    void set_max_engine_torque(float newton_metres);

    Rigidbody* rigidbody() const { return rigidbody_.get(); }
    // Puts the vehicle (and a coupled trailer, keeping its place behind) there at rest.
    void place_at(Vec3 position, Quat rotation);
    float speed_kmh() const;  // signed: negative rolling backwards
    bool grounded() const;
    TrailerController* trailer() const;

    HeadLightMode head_lights() const { return head_lights_; }
    void set_head_lights(HeadLightMode mode);
    // Off -> on -> high -> off.
    void step_head_lights();
    bool left_indicator() const { return left_; }
    bool right_indicator() const { return right_; }
    bool hazard() const { return hazard_; }
    // Switching one on switches the others off.
    void set_left_indicator(bool on);
    void set_right_indicator(bool on);
    void set_hazard(bool on);
    // Whether the blinking indicators are lit at this moment.
    bool indicators_lit() const;

    void sound_horn();
    int horn_count() const { return horn_count_; }
    Event<> horn_sounded;

  protected:
    void awake() override;
    void update() override;  // the "horn" key
    void fixed_update() override;
    void late_update() override;
    void on_destroy() override;

  private:
    friend class TrailerController;
    struct Impl;
    phys::TruckDynamics* dynamics() const;  // null while it has no body
    void apply_inputs();
    void show_lights();

    std::unique_ptr<Impl> impl_;
    Ref<Rigidbody> rigidbody_;
    bool engine_on_ = false;
    Gear gear_ = Gear::Neutral;
    float throttle_ = 0, brake_ = 0, steering_ = 0;
    float pending_torque_ = -1;  // set before the body exists
    HeadLightMode head_lights_ = HeadLightMode::Off;
    bool left_ = false, right_ = false, hazard_ = false;
    int horn_count_ = 0;
};

// ---- trailers -----------------------------------------------------------------------------

struct TrailerSpec {
    float mass = 12000;
    float ride_height = 1.85f;  // centre of mass above the ground, on its legs or coupled
};

// A semi-trailer. "AttachTrailer" with a VehicleController* or Ref<VehicleController>
// couples it where the two stand; uncoupled it stands on its landing legs.
class TrailerController : public Component {
  public:
    TrailerController();
    ~TrailerController() override;

    TrailerSpec spec;
    // Couple to this vehicle as soon as both have bodies (a trailer that comes attached).
    Ref<VehicleController> attach_on_start;
    std::vector<Ref<Object>> wheel_objects;

    // False, with an error logged, when either is already coupled or has no body yet.
    bool attach_to(VehicleController& vehicle);
    void detach();
    bool attached() const;
    VehicleController* vehicle() const { return vehicle_.get(); }
    // Distance between the truck's fifth wheel and this kingpin; none while uncoupled.
    std::optional<float> hitch_error() const;
    Rigidbody* rigidbody() const { return rigidbody_.get(); }

  protected:
    void awake() override;
    void fixed_update() override;
    void late_update() override;
    void on_destroy() override;

  private:
    friend class VehicleController;
    struct Impl;
    phys::TrailerDynamics* dynamics() const;
    void on_attach_message(const std::any& argument);
    std::unique_ptr<Impl> impl_;
    Ref<Rigidbody> rigidbody_;
    Ref<VehicleController> vehicle_;  // coupled to, or waiting to couple to
};

// On truck and trailer, each with a trigger collider on its object: when another attach point
// enters, the one that is not on the vehicle acts (by default it couples at once). The game
// derives from it to play its cutscene first.
class TrailerAttachPoint : public Component {
  public:
    // The default behaviour of on_attach_point: couple at once.
    bool attach_on_contact = true;

    // Finds the attach point on the collider's object and the vehicle controller on it or its
    // parents, then calls on_attach_point.
    void on_trigger_enter(Collider& other) override;
    // Sends "AttachTrailer" with the vehicle to the trailer: the nearest object from this one
    // up its parents that carries a TrailerController (no receiver: nothing happens).
    void attach_trailer(VehicleController& vehicle);

  protected:
    virtual void on_attach_point(TrailerAttachPoint& other, VehicleController& other_vehicle);
};

// ---- the driving camera -------------------------------------------------------------------

// Follows its target from behind and above in late_update. Its camera is the first child of
// its first child (see vehicle_camera_template).
class VehicleCamera : public Component {
  public:
    // Empty: the active player vehicle.
    Ref<Object> target;
    float position_damping = 4;  // per second
    float rotation_damping = 3;
    float look_height = 1.5f;  // the point looked at, above the target's origin

    float follow_distance() const { return distance_; }
    void set_follow_distance(float distance);
    float follow_height() const { return height_; }
    void set_follow_height(float height);
    Camera* camera() const;
    // Jumps to the follow pose at once (after a teleport).
    void snap();

  protected:
    void late_update() override;

  private:
    Object* current_target() const;
    void follow(float t_position, float t_rotation);
    float distance_ = 10;
    float height_ = 4;
};

// A driving camera: the rig (VehicleCamera) -> "Pivot" -> "Camera" (a Camera).
ObjectTemplate vehicle_camera_template(std::string name = "DrivingCamera");

// ---- the scene manager --------------------------------------------------------------------

// Names the active player vehicle. Without one (or while it names none), the first enabled
// VehicleController with player input in an active object is the player's.
class VehicleSceneManager : public Component {
  public:
    Ref<VehicleController> player_vehicle;

    static VehicleSceneManager* of(World& world);
    static VehicleController* active_player_vehicle(World& world);

  protected:
    void awake() override;
};

// ---- templates ----------------------------------------------------------------------------

// A truck on layer 8 tagged "Player": chassis colliders, rigid body, controller, a body model,
// six wheels, head lamps, and an attach point "PAP" (tag "PAP") over the fifth wheel.
ObjectTemplate truck_template(std::string name, TruckSpec spec = {});
// A trailer: box collider, rigid body, controller, two wheels and an attach point
// "AttachPoint" at its kingpin.
ObjectTemplate trailer_template(std::string name, TrailerSpec spec = {});

}  // namespace tg
