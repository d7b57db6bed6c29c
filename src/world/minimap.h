#pragma once
// The driving screen's minimap and the route line: the map's small and big views, the route
// from the truck to where it must go drawn as a line over the streets, the line's scrolling
// restyle and the guidance arrow placed at start.
#include <functional>
#include <memory>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/minimap.h"
#include "platform/nav.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg {

// Enlarges the minimap to its big view and shrinks it back: moves and scales the map panel,
// tilts and widens the minimap camera, and resizes the icons drawn on the map.
class MiniMapController : public Component {
  public:
    static inline Ref<MiniMapController> instance;

    static constexpr float kAnimationSeconds = 0.5f;
    static constexpr Vec3 kHugeCameraAngles{80, 0, 0};
    static constexpr float kHugeFieldOfView = 140;
    static constexpr float kHugeIconScale = 60;
    static constexpr Vec3 kDefaultCameraAngles{46.5f, 0, 0};
    static constexpr float kDefaultFieldOfView = 70;
    static constexpr float kDefaultIconScale = 30;

    Ref<Object> MinimapCamera;  // the minimap camera's object
    Ref<RectTransform> MainMinimapObject;
    // Markers beside the map panel (under the same parent, with the same anchors): their
    // anchored position and scale give the panel's small and big placements.
    Ref<RectTransform> DefaultPositionOfMinimap;
    Ref<RectTransform> HugePositionOfMinimap;
    std::vector<Ref<Object>> PlayerIcon;
    Ref<RawImage> MinimapRawImage;
    bool InHugeState = false;
    Ref<Button> MiniMapButton;
    Ref<Button> CloseButton;

    void MinimapButtonPressed();
    void MinimapCloseButtonPressed();

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    // Moves and scales the panel to `marker`; the close button ends up shown or hidden.
    void animate_panel_to(RectTransform& marker, bool close_button_shown);
    void set_camera_view(Vec3 euler_angles, float field_of_view);
    void scale_icons(float scale);

    Tween move_;
    Tween scale_;
};

// The full-screen map's focus step: brings the map's camera to the player's truck (where it
// stands now, height included; the camera keeps its rotation).
class FullScreenMapFocus : public Component {
  public:
    Ref<FullScreenMap> map;
    // Finds the player's truck: the scene hands it the game manager's.
    std::function<Object*()> player_truck;

    void focus_on_truck();

  protected:
    void on_enable() override;
    void on_disable() override;
};

// Draws the route from `From` to `target` as the line's points, found on the navigation mesh;
// refreshed on every physics step while navigation is on.
class GpsHandler : public Component {
  public:
    static inline Ref<GpsHandler> instance;

    Ref<LineRenderer> lineRenderer;
    Ref<Object> From;
    Ref<Object> target;
    std::vector<Vec3> points;  // the last path's corners
    std::unique_ptr<NavMeshPath> path;
    bool StartNavigation = false;
    float _pathHeightOffset = 1;  // lift of the line above the path
    // The mesh the route is found on: the streets, not the sidewalks the pedestrians walk.
    // Empty: the scene's navigation mesh.
    Ref<NavMeshSurface> navSurface;

    void DrawLine();

  protected:
    void awake() override;
    void on_enable() override;
    void fixed_update() override;

  private:
    // Into `path`; no corners when there is no way.
    void find_path(Vec3 from, Vec3 to);
};

// Restyles the scene's route line a second after start: its material, and a texture that
// scrolls along it.
class LineRendChange : public Component {
  public:
    static constexpr double kDelaySeconds = 1;

    Ref<LineRenderer> line;
    MaterialPtr lineMat2;

    void ChangeMaterial();

  protected:
    void start() override;
};

// Places a copy of the guidance arrow under its own object at start.
class ArrowRuntime : public Component {
  public:
    TemplatePtr arrow;

  protected:
    void start() override;
};

}  // namespace tg
