// The driving HUD's widgets, the vehicle package's on-screen controls, the dashboard camera
// switcher and the truck cab's cameras.
//
// Layout, in canvas units of the 1920 x 1080 reference: every control is pinned to the screen
// edge or corner it belongs to, so it keeps its place on phones of any shape. Steering sits
// bottom left with the indicator and light switches above it, pedals bottom right with the
// gears and the engine button above them, the pause, camera, controls and mirror switches top
// left and the turn signs top centre. The banners stay clear: the full-width one across the
// top and the one at the bottom centre.
#include "content/gameplay/gameplay_hud.h"

#include <tuple>

#include "content/gameplay/cab_content.h"
#include "content/gameplay/minimap_content.h"
#include "content/shared/ui_builders.h"
#include "level/level_triggers.h"
#include "platform/vehicle.h"

namespace tg::content {

namespace {

// The banners shown while driving, in canvas units: the top one at its tallest (an adaptive
// banner of 90 points) and the standard one at the bottom centre.
constexpr float kTopBannerHeight = 180;
constexpr Vec2 kBottomBanner{640, 100};
constexpr float kMargin = 20;

constexpr Vec2 kBottomLeft{0, 0};
constexpr Vec2 kBottomRight{1, 0};
constexpr Vec2 kTopLeft{0, 1};
constexpr Vec2 kTopRight{1, 1};
constexpr Vec2 kTopCentre{0.5f, 1};

constexpr Vec2 kSwitch{110, 110};
// The row of switches just below the top banner (offsets from the top edge are negative).
constexpr float kTopRowY = -(kTopBannerHeight + kMargin + kSwitch.y / 2);
// The two rows of switches above the steering, from the bottom edge.
constexpr float kIndicatorRowY = 450;
constexpr float kLightRowY = kIndicatorRowY + kSwitch.y + 10;
// Left-hand switch columns, from the left edge.
constexpr float kColumns[] = {90, 210, 330};

// The gear buttons stand in a column above the gas pedal, R lowest, as on a gate.
constexpr Vec2 kGear{130, 105};
constexpr float kGearX = -115;
constexpr float kGearLowestY = 390;

// A HUD button shown by its sprite (its field's name unless a look is given); `label` is for
// buttons whose text reads better than an icon, otherwise empty.
Button& hud_button(World& world, std::string name, Object& parent, Vec2 anchor, Vec2 position,
                   std::string label = {}, SpritePtr look = nullptr, Vec2 size = kSwitch) {
    Button& button =
        make_button(world, std::move(name), parent, {0, 0}, size, std::move(label), Color::white());
    pin(button.object(), anchor, position);
    button.set_sprite(look ? std::move(look) : sprite(button.name()));
    return button;
}

// A picture that never takes a press, so the buttons under it stay reachable.
Image& hud_picture(World& world, std::string name, Object& parent, Vec2 anchor, Vec2 position,
                   Vec2 size, bool active) {
    Image& image = make_image(world, std::move(name), parent, {0, 0}, size);
    pin(image.object(), anchor, position);
    image.set_sprite(sprite(image.name()));
    image.set_raycast_target(false);
    image.object().set_active(active);
    return image;
}

void build_instruction(World& world, Object& hud, CustomGamePlayCanvas& c) {
    // Centred, low enough to clear the top switches on every screen shape.
    Object& panel = make_rect(world, "InstructionPanelObject", hud, {0, 40}, {880, 270});
    Image& card = panel.add_component<Image>();
    card.set_sprite(sprite("InstructionPanelObject"));
    // Only its close button takes presses: the switches it may cover on a squarer screen stay
    // usable while it shows.
    card.set_raycast_target(false);
    panel.set_active(false);
    c.InstructionPanelObject = panel;
    // Clear of the amber edge on the left and the close button on the right.
    Text& statement = make_text(world, "InstructionPanelStatement", panel, {-20, -6}, {740, 230},
                                "", 46, TextAlignment::MiddleCenter);
    statement.set_word_wrap(true);
    statement.set_overflow(TextOverflow::Ellipsis);
    c.InstructionPanelStatement = statement;
    c.InstructionPanelButton = hud_button(world, "InstructionPanelButton", panel, {0.5f, 0.5f},
                                          {390, 85}, {}, nullptr, {80, 80});

    Object& start = make_rect(world, "startenginebtn", hud, {0, -180}, {420, 160});
    c.startenginebtn = start;
    c.enginebtnStart = hud_button(world, "enginebtnStart", start, {0.5f, 0.5f}, {0, 0},
                                  "START ENGINE", nullptr, {420, 160});
}

void build_engine_and_gears(World& world, Object& hud, CustomGamePlayCanvas& c) {
    constexpr Vec2 kEngine{-265, kGearLowestY + kGear.y + 10};
    // While the instruction shows, halos point out what to press first: the engine, then a
    // gear. They go in first so that they shine from behind.
    c.light1 = hud_picture(world, "light1", hud, kBottomRight, kEngine, {180, 180}, true).object();
    c.light2 = hud_picture(world, "light2", hud, kBottomRight, {kGearX, kEngine.y},
                           {kGear.x + 80, 3 * kGear.y + 100}, true)
                   .object();
    c.EngineOffSprite = sprite("EngineOffSprite");
    c.EngineOnSprite = sprite("EngineOnSprite");
    c.EngineButton = hud_button(world, "EngineButton", hud, kBottomRight, kEngine, {},
                                c.EngineOffSprite, {120, 120});

    struct Gear {
        const char* button;
        const char* highlight;
        const char* label;
        Ref<Button> CustomGamePlayCanvas::*button_field;
        Ref<Image> CustomGamePlayCanvas::*highlight_field;
    };
    const Gear gears[] = {
        {"ReverseGearButton", "ReverseButtonColorSprite", "R",
         &CustomGamePlayCanvas::ReverseGearButton, &CustomGamePlayCanvas::ReverseButtonColorSprite},
        {"NutralGearButton", "NutralButtonColorSprite", "N",
         &CustomGamePlayCanvas::NutralGearButton, &CustomGamePlayCanvas::NutralButtonColorSprite},
        {"ForwardGearButton", "ForwardButtonColorSprite", "D",
         &CustomGamePlayCanvas::ForwardGearButton, &CustomGamePlayCanvas::ForwardButtonColorSprite},
    };
    float y = kGearLowestY;
    for (const Gear& g : gears) {
        Button& button =
            hud_button(world, g.button, hud, kBottomRight, {kGearX, y}, g.label, nullptr, kGear);
        if (Text* letter = button.object().get_component_in_children<Text>())
            letter->set_font_size(56);
        c.*g.button_field = button;
        // The truck starts in neutral.
        const bool shown = g.highlight_field == &CustomGamePlayCanvas::NutralButtonColorSprite;
        Image& highlight = make_image(world, g.highlight, button.object(), {0, 0}, kGear);
        highlight.set_sprite(sprite(g.highlight));
        highlight.set_raycast_target(false);
        highlight.object().set_active(shown);
        c.*g.highlight_field = highlight;
        y += kGear.y + 10;
    }
}

void build_switches(World& world, Object& hud, CustomGamePlayCanvas& c) {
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

    c.LeftIndicatorButton = hud_button(world, "LeftIndicatorButton", hud, kBottomLeft,
                                       {kColumns[0], kIndicatorRowY}, {}, c.IndicatorOff);
    c.HazzardButton =
        hud_button(world, "HazzardButton", hud, kBottomLeft, {kColumns[1], kIndicatorRowY});
    Button& right = hud_button(world, "RightIndicatorButton", hud, kBottomLeft,
                               {kColumns[2], kIndicatorRowY}, {}, c.IndicatorOff);
    // Both indicators share one arrow sprite; the right one shows it turned round.
    right.object().transform().set_local_euler_angles({0, 0, 180});
    c.RightIndicatorButton = right;

    c.HeadLightButton = hud_button(world, "HeadLightButton", hud, kBottomLeft,
                                   {kColumns[0], kLightRowY}, {}, c.HeadLightOff);
    c.BulbButton = hud_button(world, "BulbButton", hud, kBottomLeft, {kColumns[1], kLightRowY}, {},
                              c.BulbButtonFadeSprite);
    c.Wiper =
        hud_button(world, "Wiper", hud, kBottomLeft, {kColumns[2], kLightRowY}, {}, c.WiperOff);
    // Beside the steering, clear of the bottom banner even on a 4:3 screen.
    c.HornButton = hud_button(world, "HornButton", hud, kBottomLeft,
                              {520, kBottomBanner.y + kMargin + 60}, {}, nullptr, {120, 120});
}

void build_top_row(World& world, Object& hud, CustomGamePlayCanvas& c) {
    c.MirrorOn = sprite("MirrorOn");
    c.MirrorOff = sprite("MirrorOff");
    c.PauseButton = hud_button(world, "PauseButton", hud, kTopLeft, {85, kTopRowY});
    c.ChangeCameraButton = hud_button(world, "ChangeCameraButton", hud, kTopLeft, {205, kTopRowY});
    c.ChangeControlButton =
        hud_button(world, "ChangeControlButton", hud, kTopLeft, {325, kTopRowY});
    c.SideMirrorButton =
        hud_button(world, "SideMirrorButton", hud, kTopLeft, {445, kTopRowY}, {}, c.MirrorOff);

    // The right rear-view camera's picture, top right, left of the gear column.
    constexpr Vec2 kMirror{352, 198};
    Object& mirror = make_rect(world, "RightBackCameraObject", hud, {0, 0}, kMirror);
    pin(mirror, kTopRight, {-420, -(kTopBannerHeight + kMargin + kMirror.y / 2)});
    mirror.add_component<RawImage>().set_raycast_target(false);
    mirror.add_component<MirrorView>();
    mirror.set_active(false);
    c.RightBackCameraObject = mirror;
}

void build_guidance(World& world, Object& hud, CustomGamePlayCanvas& c) {
    Object& wrong = make_rect(world, "WrongDirectionPanelObject", hud, {0, 100}, {700, 140});
    Image& backdrop = wrong.add_component<Image>();
    backdrop.set_color(Color::rgba8(200, 40, 40, 220));
    backdrop.set_raycast_target(false);
    make_text(world, "Text", wrong, {0, 0}, {680, 120}, "WRONG DIRECTION", 56);
    wrong.set_active(false);
    c.WrongDirectionPanelObject = wrong;

    // Road signs at the top centre, under the banner.
    constexpr Vec2 kSign{160, 160};
    constexpr float kSignY = -(kTopBannerHeight + kMargin + kSign.y / 2);
    auto sign = [&](const char* name, float x) -> Image& {
        return hud_picture(world, name, hud, kTopCentre, {x, kSignY}, kSign, false);
    };
    c.LeftTurnDirectionImage = sign("LeftTurnDirectionImage", -180);
    c.RightTurnDirectionImage = sign("RightTurnDirectionImage", 180);
    c.RightJunction = sign("RightJunction", 180).rect_transform();
    c.LeftJunction = sign("LeftJunction", -180).rect_transform();
    c.LowerJunction = sign("LowerJunction", 0).rect_transform();
}

}  // namespace

void EngineStartButtonHider::late_update() {
    if (!hud) return;
    Object* button = hud->startenginebtn.get();
    if (button && button->active_self() && engine_running()) button->set_active(false);
}

bool EngineStartButtonHider::engine_running() const {
    if (hud->engineStart) return true;
    VehicleController* truck = VehicleSceneManager::active_player_vehicle(world());
    return truck && truck->engine_on();
}

CustomGamePlayCanvas& build_gameplay_hud(World& world, Object& hud,
                                         std::shared_ptr<GamePlayDataHolder> data) {
    World::BuildScope scope(world);
    auto& c = hud.add_component<CustomGamePlayCanvas>();
    c.GamePlayDataHolderObject = std::move(data);
    build_guidance(world, hud, c);
    build_engine_and_gears(world, hud, c);
    build_switches(world, hud, c);
    build_top_row(world, hud, c);
    build_minimap(world, hud);
    // Last, so that the instruction and the big start button lie over everything else.
    build_instruction(world, hud, c);
    hud.add_component<EngineStartButtonHider>().hud = c;

    // Bound once while building, not by the HUD itself.
    Ref<CustomGamePlayCanvas> self(c);
    c.PauseButton->on_click.add([self] {
        if (self) self->PausePanel();
    });
    c.ChangeControlButton->on_click.add([self] {
        if (self) self->ChangeControls();
    });
    return c;
}

Object& build_vehicle_controls_canvas(World& world, Object& canvas) {
    World::BuildScope scope(world);
    Object& controls = make_stretched(world, "VehicleControlsCanvas", canvas);
    auto pedal = [&](const char* name, PedalButton::Pedal kind, Vec2 position,
                     Vec2 size) -> PedalButton& {
        Object& o = make_rect(world, name, controls, {0, 0}, size);
        pin(o, kBottomRight, position);
        o.add_component<Image>().set_sprite(sprite(name));
        auto& button = o.add_component<PedalButton>();
        button.pedal = kind;
        return button;
    };
    // Both pedals stand on the bottom margin, the brake inboard of the gas.
    PedalButton& gas = pedal("RaceButton", PedalButton::Pedal::Gas, {-115, 40 + 135}, {170, 270});
    PedalButton& brake =
        pedal("BrakeButton", PedalButton::Pedal::Brake, {-305, 40 + 100}, {170, 200});
    auto& cruise = controls.add_component<CruiseHandler>();
    cruise.RaceButton = gas;
    cruise.BrakeButton = brake;
    Button& cruise_button =
        make_button(world, "CruiseButton", controls, {0, 0}, {170, 70}, "CRUISE", Color::white());
    pin(cruise_button.object(), kBottomRight, {-305, 295});
    cruise_button.set_sprite(sprite("CruiseButton"));
    if (Text* label = cruise_button.object().get_component_in_children<Text>())
        label->set_font_size(30);
    Ref<CruiseHandler> cruise_ref(cruise);
    cruise_button.on_click.add([cruise_ref] {
        if (cruise_ref) cruise_ref->CruiseActivator();
    });

    auto& schemes = controls.add_component<MobileControls>();
    Object& buttons = make_stretched(world, "TouchButtonsPanel", controls);
    for (auto [name, side, x] : {std::tuple{"LeftSteerButton", SteerButton::Side::Left, 130.f},
                                 std::tuple{"RightSteerButton", SteerButton::Side::Right, 340.f}}) {
        Object& o = make_rect(world, name, buttons, {0, 0}, {180, 180});
        pin(o, kBottomLeft, {x, 150});
        o.add_component<Image>().set_sprite(sprite(name));
        auto& steer = o.add_component<SteerButton>();
        steer.side = side;
    }
    Object& tilt = make_stretched(world, "TiltPanel", controls);
    // Nothing to hold with tilt steering: a hint where the wheel would be.
    Image& hint = make_image(world, "TiltHint", tilt, {0, 0}, {150, 150});
    pin(hint.object(), kBottomLeft, {220, 250});
    hint.set_sprite(sprite("TiltHint"));
    hint.set_raycast_target(false);
    Text& caption = make_text(world, "TiltCaption", tilt, {0, 0}, {380, 60}, "TILT TO STEER", 34);
    pin(caption.object(), kBottomLeft, {220, 140});
    Object& wheel_panel = make_stretched(world, "SteeringWheelPanel", controls);
    Object& wheel = make_rect(world, "SteeringWheel", wheel_panel, {0, 0}, {320, 320});
    pin(wheel, kBottomLeft, {220, 220});
    wheel.add_component<Image>().set_sprite(sprite("SteeringWheel"));
    wheel.add_component<SteeringWheel>();
    Object& joystick = make_stretched(world, "JoystickPanel", controls);
    schemes.TouchButtonsPanel = buttons;
    schemes.TiltPanel = tilt;
    schemes.SteeringWheelPanel = wheel_panel;
    schemes.JoystickPanel = joystick;
    return controls;
}

DashCameraController& build_dash_camera_controller(World& world, Camera* driving_camera) {
    World::BuildScope scope(world);
    Object& o = world.create_object("DashCameraController");
    auto& controller = o.add_component<DashCameraController>();
    controller.DrivingCamera = driving_camera;
    return controller;
}

CabCameras add_cab_cameras(World& world, Object& truck, Vec3 seat) {
    World::BuildScope scope(world);
    auto camera = [&](const char* name, Object& parent, Vec3 position, Vec3 euler) {
        Object& o = world.create_object(name, &parent);
        o.transform().set_local_position(position);
        o.transform().set_local_euler_angles(euler);
        Camera& cam = o.add_component<Camera>();
        cam.set_enabled(false);
        return &cam;
    };
    CabCameras cams;
    cams.DashCamera = camera("DashCamera", truck, seat, {5, 0, 0});
    Object& driver = cams.DashCamera->object();
    cams.ChildCam = camera("ChildCam", driver, {0.6f, -0.1f, 0.2f}, {8, 0, 0});
    cams.LeftBackCam = camera("LeftBackCam", truck, seat + Vec3{-1.4f, 0.2f, 0.4f}, {0, 190, 0});
    cams.RightBackCam = camera("RightBackCam", truck, seat + Vec3{1.4f, 0.2f, 0.4f}, {0, 170, 0});
    return cams;
}

}  // namespace tg::content
