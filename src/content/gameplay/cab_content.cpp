#include "content/gameplay/cab_content.h"

#include <memory>
#include <string>

#include "content/gameplay/gameplay_hud.h"
#include "level/gameplay_hud.h"
#include "platform/fx.h"
#include "platform/ui.h"
#include "world/cab.h"
#include "world/cameras.h"

namespace tg::content {

namespace {

constexpr std::uint32_t kInteriorMask = 1u << kCabInteriorLayer;

// The driver's view starts just past the truck's own windscreen; the cab's interior view draws
// what lies nearer.
constexpr float kDriverNearClip = 0.95f;
constexpr float kRainFadeSeconds = 3;

// The windscreen's lower edge, in the truck's frame, where the wiper arms rest.
constexpr float kWiperPivotY = 2.13f;
constexpr float kWiperPivotZ = 2.75f;
constexpr float kWiperArmLength = 0.75f;
constexpr float kWiperPivotsX[] = {-1.0f, 0.05f};

// The rear-view cameras stand just behind the truck's mirror heads and look back along its
// sides, turned out a little.
constexpr Vec3 kLeftMirror{-1.55f, 2.7f, 2.4f};
constexpr Vec3 kRightMirror{1.55f, 2.7f, 2.4f};
constexpr float kMirrorTurnOut = 10;
// A mirror shows the road close behind; what lies farther is not worth drawing twice.
constexpr float kMirrorFarClip = 120;
constexpr float kMirrorFieldOfView = 35;
// The left mirror's glass, seen from the driver's seat up and to the left, clear of the HUD's
// switches; it shows the left rear-view camera's picture.
constexpr Vec3 kLeftMirrorGlass{-0.95f, 2.51f, 2.7f};
constexpr Vec2 kLeftMirrorGlassSize{0.19f, 0.107f};

MaterialPtr plain(std::string name, Color color) {
    auto m = std::make_shared<Material>(std::move(name));
    m->color = color;
    return m;
}

MeshRenderer& interior_box(Object& parent, const char* name, Vec3 center, Vec3 size,
                           const MaterialPtr& look) {
    Object& o = parent.world().create_object(name, &parent);
    o.set_layer(kCabInteriorLayer);
    o.transform().set_local_position(center);
    o.transform().set_local_scale(size);
    auto& r = o.add_component<MeshRenderer>();
    r.set_primitive(PrimitiveKind::Box);
    r.set_material(look);
    r.set_cast_shadows(false);
    return r;
}

void add_dashboard(Object& truck, Vec3 seat) {
    Object& dash = truck.world().create_object("Dashboard", &truck);
    interior_box(dash, "DashboardTop", {0, 1.95f, 2.55f}, {2.4f, 0.3f, 0.5f},
                 plain("CabDashboard", Color::rgba8(72, 72, 80)));
    // The gauge hood in front of the driver.
    interior_box(dash, "GaugeHood", {seat.x, 2.15f, 2.35f}, {0.55f, 0.1f, 0.2f},
                 plain("CabGaugeHood", Color::rgba8(34, 34, 38)));
}

// Two arms resting along the windscreen's lower edge; each pivot turns about its own Z axis
// (the truck's forward axis), sweeping up towards the windscreen's middle.
WiperRotationController& add_wipers(Object& truck) {
    World& world = truck.world();
    Object& wipers = world.create_object("Wipers", &truck);
    auto& controller = wipers.add_component<WiperRotationController>();
    controller.show_look = show_wiper_look;
    auto rubber = plain("WiperArm", Color::rgba8(18, 18, 18));
    int i = 0;
    for (float x : kWiperPivotsX) {
        Object& pivot = world.create_object("WiperObjects[" + std::to_string(i++) + "]", &wipers);
        pivot.transform().set_local_position({x, kWiperPivotY, kWiperPivotZ});
        interior_box(pivot, "Arm", {kWiperArmLength / 2, 0, 0}, {kWiperArmLength, 0.018f, 0.02f},
                     rubber);
        controller.WiperObjects.emplace_back(pivot);
    }
    return controller;
}

void set_up_driver_view(Camera& driver) {
    driver.set_near_clip(kDriverNearClip);
    driver.set_culling_mask(~kInteriorMask);
    driver.set_depth(0);
    driver.object().add_component<CameraFarAccordingToDevice>().TargetCamera = driver;
}

// Draws the cab's interior over the driver's view, from the same eyes.
void set_up_interior_view(Camera& interior) {
    interior.transform().set_local_position({0, 0, 0});
    interior.transform().set_local_rotation(Quat::identity());
    interior.set_near_clip(0.05f);
    interior.set_far_clip(3);
    interior.set_culling_mask(kInteriorMask);
    interior.set_clear(CameraClear::DepthOnly);
    interior.set_depth(1);
}

void set_up_mirror(Camera& mirror, Vec3 at, float yaw) {
    mirror.transform().set_local_position(at);
    mirror.transform().set_local_euler_angles({0, yaw, 0});
    mirror.set_field_of_view(kMirrorFieldOfView);
    mirror.set_far_clip(kMirrorFarClip);
    mirror.set_culling_mask(~kInteriorMask);
}

TexturePtr picture_of(Camera& camera, const char* name, int width, int height) {
    auto picture = std::make_shared<Texture>(Texture{name, width, height});
    camera.set_target_texture(picture);
    // Drawn before the screen's views, which show it.
    camera.set_depth(-1);
    return picture;
}

// The left mirror's glass in the cab: the left rear-view camera's picture, turned left for
// right as a mirror shows it (and upright: the quad's texture rows run the other way), in a
// dark housing.
void add_left_mirror_glass(Object& truck, Camera& left_back) {
    World& world = truck.world();
    Object& glass = world.create_object("LeftMirrorGlass", &truck);
    glass.set_layer(kCabInteriorLayer);
    glass.transform().set_local_position(kLeftMirrorGlass);
    glass.transform().set_local_scale({kLeftMirrorGlassSize.x, kLeftMirrorGlassSize.y, 1});
    auto look = std::make_shared<Material>("LeftMirrorGlass");
    look->main_texture =
        picture_of(left_back, "LeftBackCamera", kLeftMirrorTextureWidth, kLeftMirrorTextureHeight);
    look->main_texture_offset = {1, 1};
    look->main_texture_scale = {-1, -1};
    look->unlit = true;
    auto& r = glass.add_component<MeshRenderer>();
    r.set_primitive(PrimitiveKind::Quad);
    r.set_material(look);
    r.set_cast_shadows(false);
    interior_box(truck, "LeftMirrorHousing", kLeftMirrorGlass + Vec3{0, 0, 0.012f},
                 {kLeftMirrorGlassSize.x + 0.03f, kLeftMirrorGlassSize.y + 0.03f, 0.02f},
                 plain("MirrorHousing", Color::rgba8(20, 20, 22)));
}

ScreenRaindrops& add_raindrops(Camera& driver) {
    auto& drops = driver.object().add_component<ScreenRaindrops>();
    drops.set_enabled(false);
    return drops;
}

}  // namespace

void add_truck_cab(Object& truck, Vec3 seat) {
    World& world = truck.world();
    World::BuildScope scope(world);
    CabCameras cams = add_cab_cameras(world, truck, seat);
    set_up_driver_view(*cams.DashCamera);
    set_up_interior_view(*cams.ChildCam);
    set_up_mirror(*cams.LeftBackCam, kLeftMirror, 180 + kMirrorTurnOut);
    set_up_mirror(*cams.RightBackCam, kRightMirror, 180 - kMirrorTurnOut);
    picture_of(*cams.RightBackCam, "RightBackCamera", kMirrorTextureWidth, kMirrorTextureHeight);

    auto& rain = cams.DashCamera->object().add_component<RainDropletsHandler>();
    rain.rainDropComponent = add_raindrops(*cams.DashCamera);
    rain.EffectEnablingDuration = kRainFadeSeconds;
    rain.ChildCam = cams.ChildCam;
    rain.LeftBackCam = cams.LeftBackCam;
    rain.RightBackCam = cams.RightBackCam;

    add_dashboard(truck, seat);
    add_left_mirror_glass(truck, *cams.LeftBackCam);
    add_wipers(truck);
}

void MirrorView::on_enable() {
    DashCameraController* cameras = DashCameraController::instance.get();
    Camera* mirror = cameras ? cameras->RightBackCamera.get() : nullptr;
    auto* picture = get_component<RawImage>();
    if (!mirror || !picture) return;
    picture->set_texture(mirror->target_texture());
    // Left for right, as a mirror shows the road behind.
    picture->set_uv_rect({1, 0, -1, 1});
}

}  // namespace tg::content
