// What is on only while driving: the driving camera, the HUD's canvas, the vehicle package's
// controls and the dashboard cameras; and the black flash over the jump to the trailer.
#include "content/gameplay/minimap_content.h"
#include "content/gameplay/scene_parts.h"

#include "content/gameplay/cab_content.h"
#include "content/gameplay/gameplay_hud.h"
#include "content/gameplay/level_props.h"
#include "content/shared/ui_builders.h"
#include "platform/animation.h"
#include "platform/fx.h"
#include "platform/vehicle.h"
#include "world/cameras.h"

namespace tg::content {

// A black flash over the jump to the trailer; it clears itself.
Object& build_fade_image(World& world, Object& canvas) {
    Image& image = make_image(world, "fadeImg", canvas, {0, 0}, {1920, 1080}, Color::black());
    Object& o = image.object();
    o.get_component<RectTransform>()->stretch();
    auto& clear = o.add_component<CutsceneTimeline>();
    clear.add_activation(1.0f, o, false);
    o.set_active(false);
    return o;
}

// The objects used only while driving: the driving camera (with the attach cutscene's camera
// mover and the engine-start shake on its camera), the HUD on a canvas of its own, the
// vehicle package's on-screen controls and the dashboard camera switch.
Object& build_driving(World& world, GameManager& manager, UiManager& ui, const GameplayContent& c) {
    Object& gameplay = world.create_object("GameplayData");
    const ObjectTemplate rig_template = vehicle_camera_template("DrivingCamera");
    Object& rig = world.instantiate(rig_template, &gameplay);
    auto* follow = rig.get_component<VehicleCamera>();
    manager.DrivingCamera = follow;
    Object& camera = rig.child(0).child(0);
    add_attach_cutscene_camera(camera);
    camera.add_component<CameraShaker>();
    camera.add_component<CameraShake>().set_enabled(false);
    manager.camshake = &camera;
    Object& canvas = make_canvas(world, "DrivingCanvas", -1);
    canvas.transform().set_parent(&gameplay.transform(), false);
    if (Object* hud = ui.GamePlayCanvas.get()) {
        hud->transform().set_parent(&canvas.transform(), false);
        CustomGamePlayCanvas& controls = build_gameplay_hud(world, *hud, c.data);
        // The big engine-start button also shakes the view.
        if (Button* start = controls.enginebtnStart.get()) {
            start->on_click.add(&manager, &GameManager::EngineStartbtnAndsound);
        }
    }
    manager.VehicleControlsCanvas = &build_vehicle_controls_canvas(world, canvas);
    // Last on the driving screen: the full-screen map covers the HUD and the controls.
    if (Object* hud = ui.GamePlayCanvas.get()) build_full_screen_map(world, *hud, canvas, c.city());
    build_dash_camera_controller(world, camera.get_component<Camera>())
        .object()
        .transform()
        .set_parent(&gameplay.transform(), false);
    world.create_object("VehicleSceneManager", &gameplay).add_component<VehicleSceneManager>();
    // Off until the start cutscene hands over, so that the HUD first wakes as driving begins
    // and its instruction is on screen for the whole of its time.
    gameplay.set_active(false);
    return gameplay;
}

}  // namespace tg::content
