#pragma once
// The driving screen's content: the HUD's widgets inside the gameplay scene's GamePlayCanvas
// object, the vehicle package's on-screen controls, the dashboard camera switcher and the
// truck cab's cameras. Every object is named after the field that refers to it, and every
// sprite after its field (`HeadLightHigh`, `WiperFast`, ...).
#include <memory>

#include "core/asset_records.h"
#include "level/gameplay_hud.h"
#include "platform/render.h"
#include "platform/world.h"

namespace tg::content {

// Keeps the big engine-start button out of the way while the engine runs. The HUD shows the
// button when its instruction ends, whatever the engine does, and nothing of its own hides it
// again; this hides it whenever it is up with the engine on.
class EngineStartButtonHider : public Component {
  public:
    Ref<CustomGamePlayCanvas> hud;

  protected:
    void late_update() override;

  private:
    bool engine_running() const;
};

// Builds the HUD's buttons, images, texts and panels under `hud` (the GamePlayCanvas object)
// and puts the CustomGamePlayCanvas (and its EngineStartButtonHider) on it. Call while the scene is
// being built, so that the HUD wakes with every field set. `data` gives the instruction texts,
// clips and dashboards.
CustomGamePlayCanvas& build_gameplay_hud(World& world, Object& hud,
                                         std::shared_ptr<GamePlayDataHolder> data);

// The vehicle package's on-screen controls under `canvas`: an object "VehicleControlsCanvas"
// (GameManager's field) with one child per control scheme and the pedal buttons.
Object& build_vehicle_controls_canvas(World& world, Object& canvas);

// The scene's dashboard camera switcher on an object "DashCameraController"; `driving_camera`
// is the camera of the vehicle package's driving camera.
DashCameraController& build_dash_camera_controller(World& world, Camera* driving_camera);

// The truck cab's cameras, all off until the camera or mirror button switches them on.
struct CabCameras {
    Camera* DashCamera = nullptr;    // the driver's view
    Camera* ChildCam = nullptr;      // a second dashboard camera
    Camera* LeftBackCam = nullptr;   // left rear-view
    Camera* RightBackCam = nullptr;  // right rear-view
};
// Adds the cab cameras under `truck` (driver's seat at `seat`, in the truck's frame).
CabCameras add_cab_cameras(World& world, Object& truck, Vec3 seat);

}  // namespace tg::content
