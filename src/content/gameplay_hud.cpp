// The driving HUD's widgets, the vehicle package's on-screen controls, the dashboard camera
// switcher and the truck cab's cameras.
#include "content/gameplay_hud.h"

#include <tuple>

#include "content/ui_builders.h"
#include "level/level_triggers.h"
#include "platform/vehicle.h"

namespace tg::content {

namespace {

// Buttons are 120 wide and sit 140 apart in both rows, which leaves a gap of 20. A button added to
// a row should keep that step.
constexpr Vec2 kButton{120, 120};
constexpr float kRowY = -460;
constexpr float kTopY = 460;

const Color kButtonColor = Color::rgba8(40, 44, 56, 220);
const Color kHighlight = Color::rgba8(90, 220, 120, 200);
const Color kGlow = Color::rgba8(255, 230, 90, 120);

// Builds a button whose name doubles as its sprite key: without a `look`, the sprite is fetched
// under the button's own name. Pass a `look` when the picture has to start as one state of
// several, such as on or off.
Button& hud_button(World& world, std::string name, Object& parent, Vec2 position, std::string label,
                   SpritePtr look = nullptr, Vec2 size = kButton) {
    Button& button =
        make_button(world, std::move(name), parent, position, size, std::move(label), kButtonColor);
    // `name` was moved into make_button, so the fallback reads it back from the button. Using the
    // parameter here would look up whatever the move left behind.
    button.set_sprite(look ? std::move(look) : sprite(button.name()));
    return button;
}

// A picture that never takes a press, so the buttons under it stay reachable.
Image& hud_picture(World& world, std::string name, Object& parent, Vec2 position, Vec2 size,
                   Color color, bool active) {
    // The same naming rule as hud_button: the object's name is also the key of its sprite, read
    // back from the image because `name` has been moved from.
    Image& image = make_image(world, std::move(name), parent, position, size, color);
    image.set_sprite(sprite(image.name()));
    image.set_raycast_target(false);
    image.object().set_active(active);
    return image;
}

// Both the panel and its text start blank and hidden; the references stored in `c` are what later
// code uses to fill and show them.
void build_instruction(World& world, Object& hud, CustomGamePlayCanvas& c) {
    Object& panel = make_rect(world, "InstructionPanelObject", hud, {0, 250}, {1100, 320});
    panel.add_component<Image>().set_color(Color::rgba8(20, 24, 32, 230));
    panel.set_active(false);
    c.InstructionPanelObject = panel;
    c.InstructionPanelStatement = make_text(world, "InstructionPanelStatement", panel, {0, -10},
                                            {980, 260}, "", 40, TextAlignment::MiddleCenter);
    c.InstructionPanelStatement->set_word_wrap(true);
    c.InstructionPanelButton =
        make_button(world, "InstructionPanelButton", panel, {500, 110}, {80, 80}, "X");

    Object& start = make_rect(world, "startenginebtn", hud, {0, -180}, {420, 160});
    c.startenginebtn = start;
    c.enginebtnStart = make_button(world, "enginebtnStart", start, {0, 0}, {420, 160},
                                   "START ENGINE", Color::rgba8(200, 60, 40));
    // Each glow is centred on a button and sticks out 20 on every side: light1 is 160 wide over
    // the 120 wide EngineButton, and light2 is 460 by 200 over the 420 by 160 start button. Moving
    // either button means moving its glow too.
    c.light1 = hud_picture(world, "light1", hud, {-880, 40}, {160, 160}, kGlow, true).object();
    c.light2 = hud_picture(world, "light2", hud, {0, -180}, {460, 200}, kGlow, true).object();
}

// The three gears differ only in names, label, height and the canvas fields they fill, so a table
// drives one loop. A new gear needs a row here and two fields on CustomGamePlayCanvas.
void build_engine_and_gears(World& world, Object& hud, CustomGamePlayCanvas& c) {
    c.EngineOffSprite = sprite("EngineOffSprite");
    c.EngineOnSprite = sprite("EngineOnSprite");
    c.EngineButton = hud_button(world, "EngineButton", hud, {-880, 40}, "ENG", c.EngineOffSprite);

    struct Gear {
        const char* button;
        const char* highlight;
        const char* label;
        float y;
        // Pointers to members: each row says which field of the canvas receives the button and
        // which the highlight, without needing a canvas when the table is written.
        Ref<Button> CustomGamePlayCanvas::*button_field;
        Ref<Image> CustomGamePlayCanvas::*highlight_field;
    };
    const Gear gears[] = {
        {"ForwardGearButton", "ForwardButtonColorSprite", "D", 160,
         &CustomGamePlayCanvas::ForwardGearButton, &CustomGamePlayCanvas::ForwardButtonColorSprite},
        {"NutralGearButton", "NutralButtonColorSprite", "N", 20,
         &CustomGamePlayCanvas::NutralGearButton, &CustomGamePlayCanvas::NutralButtonColorSprite},
        {"ReverseGearButton", "ReverseButtonColorSprite", "R", -120,
         &CustomGamePlayCanvas::ReverseGearButton, &CustomGamePlayCanvas::ReverseButtonColorSprite},
    };
    for (const Gear& g : gears) {
        Button& button = hud_button(world, g.button, hud, {880, g.y}, g.label);
        // `.` binds tighter than `.*`, so g.button_field is read first and then applied to `c`; no
        // parentheses are needed.
        c.*g.button_field = button;
        // The truck starts in neutral.
        const bool shown = g.highlight_field == &CustomGamePlayCanvas::NutralButtonColorSprite;
        // The highlight is a child of its button, at offset zero and of the same size, so it moves
        // and hides with the button. It covers the whole button, which is why it has to let
        // presses through.
        c.*g.highlight_field =
            hud_picture(world, g.highlight, button.object(), {0, 0}, kButton, kHighlight, shown);
    }
}

// The sprites are loaded before the buttons because the off states are handed over as first looks.
// Seven buttons at a step of 140 run from -420 to 420, which centres the row on zero.
void build_lights_row(World& world, Object& hud, CustomGamePlayCanvas& c) {
    c.IndicatorOn = sprite("IndicatorOn");
    c.IndicatorOff = sprite("IndicatorOff");
    c.HeadLightOff = sprite("HeadLightOff");
    c.HeadLightOn = sprite("HeadLightOn");
    c.HeadLightHigh = sprite("HeadLightHigh");
    c.BulbButtonColorSprite = sprite("BulbButtonColorSprite");
    c.BulbButtonFadeSprite = sprite("BulbButtonFadeSprite");
    c.WiperOff = sprite("WiperOff");
    c.WiperOn = sprite("WiperOn");
    c.WiperFast = sprite("WiperFast");

    c.LeftIndicatorButton =
        hud_button(world, "LeftIndicatorButton", hud, {-420, kRowY}, "<", c.IndicatorOff);
    // HazzardButton and HornButton get no look, so they show the sprite of their own name and have
    // no on and off pair in this function.
    c.HazzardButton = hud_button(world, "HazzardButton", hud, {-280, kRowY}, "/!\\");
    c.RightIndicatorButton =
        hud_button(world, "RightIndicatorButton", hud, {-140, kRowY}, ">", c.IndicatorOff);
    c.HeadLightButton =
        hud_button(world, "HeadLightButton", hud, {0, kRowY}, "LIGHT", c.HeadLightOff);
    c.BulbButton =
        hud_button(world, "BulbButton", hud, {140, kRowY}, "DASH", c.BulbButtonFadeSprite);
    c.Wiper = hud_button(world, "Wiper", hud, {280, kRowY}, "WIPE", c.WiperOff);
    c.HornButton = hud_button(world, "HornButton", hud, {420, kRowY}, "HORN");
}

// SideMirrorButton starts with MirrorOff to match the mirror picture below, which starts inactive.
// Change both together or the button will show the wrong state at the start.
void build_top_row(World& world, Object& hud, CustomGamePlayCanvas& c) {
    c.MirrorOn = sprite("MirrorOn");
    c.MirrorOff = sprite("MirrorOff");
    c.PauseButton = hud_button(world, "PauseButton", hud, {-880, kTopY}, "II");
    c.ChangeCameraButton = hud_button(world, "ChangeCameraButton", hud, {-740, kTopY}, "CAM");
    c.ChangeControlButton = hud_button(world, "ChangeControlButton", hud, {-600, kTopY}, "CTRL");
    c.SideMirrorButton =
        hud_button(world, "SideMirrorButton", hud, {-460, kTopY}, "MIR", c.MirrorOff);

    // The right rear-view camera's picture.
    Object& mirror = make_rect(world, "RightBackCameraObject", hud, {700, 380}, {400, 220});
    mirror.add_component<RawImage>().set_raycast_target(false);
    mirror.set_active(false);
    c.RightBackCameraObject = mirror;
}

void build_guidance(World& world, Object& hud, CustomGamePlayCanvas& c) {
    // The panel, its red backdrop and its text are one object tree, so switching the root shows or
    // hides the whole warning. The backdrop ignores presses and so does not block the controls
    // while it is up.
    Object& wrong = make_rect(world, "WrongDirectionPanelObject", hud, {0, 100}, {700, 140});
    Image& backdrop = wrong.add_component<Image>();
    backdrop.set_color(Color::rgba8(200, 40, 40, 220));
    backdrop.set_raycast_target(false);
    make_text(world, "Text", wrong, {0, 0}, {680, 120}, "WRONG DIRECTION", 56);
    wrong.set_active(false);
    c.WrongDirectionPanelObject = wrong;

    // The turn image and the junction image of one side share the same spot, and LowerJunction,
    // reaching from -100 to 100, overlaps both sides, which begin 50 from the middle. All five
    // start hidden.
    c.LeftTurnDirectionImage = hud_picture(world, "LeftTurnDirectionImage", hud, {-150, 380},
                                           {200, 200}, Color::white(), false);
    c.RightTurnDirectionImage = hud_picture(world, "RightTurnDirectionImage", hud, {150, 380},
                                            {200, 200}, Color::white(), false);
    // The junction fields keep the rect transform and not the image, unlike the two turn fields
    // above, so the reference is taken from the picture that hud_picture returns.
    c.RightJunction =
        hud_picture(world, "RightJunction", hud, {150, 380}, {200, 200}, Color::white(), false)
            .rect_transform();
    c.LeftJunction =
        hud_picture(world, "LeftJunction", hud, {-150, 380}, {200, 200}, Color::white(), false)
            .rect_transform();
    c.LowerJunction =
        hud_picture(world, "LowerJunction", hud, {0, 380}, {200, 200}, Color::white(), false)
            .rect_transform();
}

}  // namespace

// Adds the canvas component to `hud` and lets each builder create its widgets and store them in
// that component. PauseButton and ChangeControlButton get their handlers here, so build_top_row
// must have filled both fields first.
CustomGamePlayCanvas& build_gameplay_hud(World& world, Object& hud,
                                         std::shared_ptr<GamePlayDataHolder> data) {
    World::BuildScope scope(world);
    auto& c = hud.add_component<CustomGamePlayCanvas>();
    c.GamePlayDataHolderObject = std::move(data);
    build_instruction(world, hud, c);
    build_engine_and_gears(world, hud, c);
    build_lights_row(world, hud, c);
    build_top_row(world, hud, c);
    build_guidance(world, hud, c);

    // Bound once while building, not by the HUD itself.
    Ref<CustomGamePlayCanvas> self(c);
    // The handler captures a Ref and tests it before the call, so a press does nothing if the
    // canvas component is gone. Capturing `c` by reference would leave nothing to test.
    c.PauseButton->on_click.add([self] {
        if (self) self->PausePanel();
    });
    c.ChangeControlButton->on_click.add([self] {
        if (self) self->ChangeControls();
    });
    return c;
}

// Builds the pedals, the cruise button and one panel for each steering scheme under a single root,
// then hands the panels to MobileControls. Hiding the returned object hides every control at once.
Object& build_vehicle_controls_canvas(World& world, Object& canvas) {
    World::BuildScope scope(world);
    Object& controls = make_stretched(world, "VehicleControlsCanvas", canvas);
    // Makes one pedal; `name` is both the object's name and its sprite key. The reference it
    // returns is needed by CruiseHandler, which works with the same two pedals the player presses.
    auto pedal = [&](const char* name, PedalButton::Pedal kind, Vec2 position, Vec2 size,
                     const char* label) -> PedalButton& {
        Object& o = make_rect(world, name, controls, position, size);
        o.add_component<Image>().set_color(kButtonColor);
        auto& button = o.add_component<PedalButton>();
        button.pedal = kind;
        button.set_sprite(sprite(name));
        make_text(world, "Text", o, {0, 0}, size, label, 40);
        return button;
    };
    // The pedals differ in height but share a bottom edge when positions are centres: -330 less
    // half of 260 and -360 less half of 200 both give -460.
    PedalButton& gas = pedal("RaceButton", PedalButton::Pedal::Gas, {820, -330}, {160, 260}, "GAS");
    PedalButton& brake =
        pedal("BrakeButton", PedalButton::Pedal::Brake, {620, -360}, {160, 200}, "BRAKE");
    auto& cruise = controls.add_component<CruiseHandler>();
    cruise.RaceButton = gas;
    cruise.BrakeButton = brake;
    Button& cruise_button = make_button(world, "CruiseButton", controls, {620, -180}, {140, 80},
                                        "CRUISE", kButtonColor);
    Ref<CruiseHandler> cruise_ref(cruise);
    cruise_button.on_click.add([cruise_ref] {
        if (cruise_ref) cruise_ref->CruiseActivator();
    });

    auto& schemes = controls.add_component<MobileControls>();
    Object& buttons = make_stretched(world, "TouchButtonsPanel", controls);
    // The tuples must have the same type to form one list, and x is written as a float because a
    // double variable inside the braces of a float vector would be a narrowing error.
    for (auto [name, side, x] :
         {std::tuple{"LeftSteerButton", SteerButton::Side::Left, -820.f},
          std::tuple{"RightSteerButton", SteerButton::Side::Right, -620.f}}) {
        Object& o = make_rect(world, name, buttons, {x, -330}, {160, 160});
        o.add_component<Image>().set_color(kButtonColor);
        auto& steer = o.add_component<SteerButton>();
        steer.side = side;
        steer.set_sprite(sprite(name));
    }
    Object& tilt = make_stretched(world, "TiltPanel", controls);
    Object& wheel_panel = make_stretched(world, "SteeringWheelPanel", controls);
    Object& wheel = make_rect(world, "SteeringWheel", wheel_panel, {-720, -300}, {300, 300});
    wheel.add_component<Image>().set_sprite(sprite("SteeringWheel"));
    wheel.add_component<SteeringWheel>();
    Object& joystick = make_stretched(world, "JoystickPanel", controls);
    schemes.TouchButtonsPanel = buttons;
    schemes.TiltPanel = tilt;
    schemes.SteeringWheelPanel = wheel_panel;
    schemes.JoystickPanel = joystick;
    return controls;
}

// The controller is created at the top level of the world; the caller moves it under whichever
// object should switch it on and off.
DashCameraController& build_dash_camera_controller(World& world, Camera* driving_camera) {
    World::BuildScope scope(world);
    Object& o = world.create_object("DashCameraController");
    auto& controller = o.add_component<DashCameraController>();
    controller.DrivingCamera = driving_camera;
    return controller;
}

// Positions and angles are local to the truck, so the cameras ride along with it. ChildCam hangs
// from DashCamera instead, so its pitch of 8 adds to the parent's 5 and makes 13 degrees relative
// to the truck.
CabCameras add_cab_cameras(World& world, Object& truck, Vec3 seat) {
    World::BuildScope scope(world);
    auto camera = [&](const char* name, Object& parent, Vec3 position, Vec3 euler) {
        Object& o = world.create_object(name, &parent);
        o.transform().set_local_position(position);
        o.transform().set_local_euler_angles(euler);
        Camera& cam = o.add_component<Camera>();
        // Every camera starts disabled, so adding them to a truck does not by itself bring up a
        // new view. Whoever picks one has to enable it.
        cam.set_enabled(false);
        return &cam;
    };
    CabCameras cams;
    cams.DashCamera = camera("DashCamera", truck, seat, {5, 0, 0});
    Object& driver = cams.DashCamera->object();
    cams.ChildCam = camera("ChildCam", driver, {0.6f, -0.1f, 0.2f}, {8, 0, 0});
    // A yaw of 180 would look straight back along the truck; 190 and 170 turn the two rear cameras
    // 10 degrees to opposite sides of that, mirroring their offsets of -1.4 and 1.4.
    cams.LeftBackCam = camera("LeftBackCam", truck, seat + Vec3{-1.4f, 0.2f, 0.4f}, {0, 190, 0});
    cams.RightBackCam = camera("RightBackCam", truck, seat + Vec3{1.4f, 0.2f, 0.4f}, {0, 170, 0});
    return cams;
}

}  // namespace tg::content
