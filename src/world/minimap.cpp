/*
 * Button clicks switch the map between two views: a press starts tweens for the panel and icons,
 * sets the camera at once and records the view in InHugeState. The route drawer asks for a path on
 * the navigation mesh, copies its corners and hands them, lifted, to a line renderer. The other
 * components are small hooks, one moving the map camera on the map's focus event and two changing
 * the scene from start. References are tested before use, so an unassigned one skips the work that
 * needs it.
 */
#include "world/minimap.h"

#include "platform/log.h"
#include "platform/tween_ui.h"
#include "world/animators.h"

namespace tg {

// ---- MiniMapController --------------------------------------------------------------------

void MiniMapController::awake() {
    instance = this;
}

void MiniMapController::on_enable() {
    if (MiniMapButton) MiniMapButton->on_click.add(this, &MiniMapController::MinimapButtonPressed);
    if (CloseButton) CloseButton->on_click.add(this, &MiniMapController::MinimapCloseButtonPressed);
}

void MiniMapController::on_disable() {
    // Mirrors on_enable: each handler added there is removed here, so switching the component off
    // and on again does not leave a click handled twice.
    if (MiniMapButton)
        MiniMapButton->on_click.remove(this, &MiniMapController::MinimapButtonPressed);
    if (CloseButton)
        CloseButton->on_click.remove(this, &MiniMapController::MinimapCloseButtonPressed);
}

void MiniMapController::MinimapButtonPressed() {
    if (HugePositionOfMinimap) animate_panel_to(*HugePositionOfMinimap, true);
    set_camera_view(kHugeCameraAngles, kHugeFieldOfView);
    scale_icons(kHugeIconScale);
    InHugeState = true;
}

void MiniMapController::MinimapCloseButtonPressed() {
    // A close press in the small view does nothing, so it starts no tweens.
    if (!InHugeState) return;
    if (DefaultPositionOfMinimap) animate_panel_to(*DefaultPositionOfMinimap, false);
    set_camera_view(kDefaultCameraAngles, kDefaultFieldOfView);
    scale_icons(kDefaultIconScale);
    InHugeState = false;
}

void MiniMapController::animate_panel_to(RectTransform& marker, bool close_button_shown) {
    RectTransform* panel = MainMinimapObject.get();
    if (!panel) return;
    // A press during the other animation takes over from where the panel is.
    move_.kill(false);
    scale_.kill(false);
    // The callback runs after this function has returned, so it holds its own reference to the
    // button and tests it again then. The button changes only when the move ends, half a second
    // after the press.
    Ref<Button> close = CloseButton;
    move_ = tween::anchor_pos(*panel, marker.anchored_position(), kAnimationSeconds)
                .on_complete([close, close_button_shown] {
                    if (close) close->object().set_active(close_button_shown);
                });
    scale_ = tween::scale(panel->transform(), marker.transform().local_scale(), kAnimationSeconds);
}

void MiniMapController::set_camera_view(Vec3 euler_angles, float field_of_view) {
    Object* camera_object = MinimapCamera.get();
    if (!camera_object) return;
    // The camera takes its new angles and field of view at once; only the panel and the icons are
    // animated.
    camera_object->transform().set_euler_angles(euler_angles);
    if (auto* camera = camera_object->get_component<Camera>())
        camera->set_field_of_view(field_of_view);
}

void MiniMapController::scale_icons(float scale) {
    for (const Ref<Object>& icon : PlayerIcon) {
        if (icon) tween::scale(icon->transform(), Vec3{scale, scale, scale}, kAnimationSeconds);
    }
}

// ---- FullScreenMapFocus -------------------------------------------------------------------

void FullScreenMapFocus::on_enable() {
    if (map) map->focus.add(this, &FullScreenMapFocus::focus_on_truck);
}

void FullScreenMapFocus::on_disable() {
    if (map) map->focus.remove(this, &FullScreenMapFocus::focus_on_truck);
}

void FullScreenMapFocus::focus_on_truck() {
    Object* camera = map ? map->player_minimap_camera.get() : nullptr;
    Object* truck = player_truck ? player_truck() : nullptr;
    if (!camera || !truck) return;
    camera->transform().set_position(truck->transform().position());
}

// ---- GpsHandler ---------------------------------------------------------------------------

void GpsHandler::awake() {
    instance = this;
}

void GpsHandler::on_enable() {
    path = std::make_unique<NavMeshPath>();
    // Draws one route on enabling, whatever StartNavigation says; the redraws in fixed_update need
    // that flag.
    DrawLine();
}

void GpsHandler::fixed_update() {
    if (StartNavigation && From && target) DrawLine();
}

void GpsHandler::DrawLine() {
    // Both ends are needed: a route has nowhere to start without its origin.
    if (!target || !From) return;
    find_path(From->transform().position(), target->transform().position());
    const std::vector<Vec3>& corners = path->corners;
    if (corners.empty()) return;  // no way there: the last route stays drawn
    // Filled before the renderer is looked up, so the corners are current even with nothing to
    // draw them on. They are kept unlifted: with an offset of 1, a corner at (3, 0, 5) is stored
    // as it is and drawn at (3, 1, 5).
    points.assign(corners.begin(), corners.end());
    LineRenderer* line = lineRenderer.get();
    if (!line) return;
    const Vec3 lift = Vec3::up() * _pathHeightOffset;
    line->set_position_count(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        line->set_position(static_cast<int>(i), points[i] + lift);
}

void GpsHandler::find_path(Vec3 from, Vec3 to) {
    // DrawLine is public and may run before on_enable has made the path, so it is created here on
    // demand.
    if (!path) path = std::make_unique<NavMeshPath>();
    if (NavMeshSurface* surface = navSurface.get()) {
        surface->calculate_path(from, to, *path);
    } else {
        Navigation::calculate_path(world(), from, to, *path);
    }
}

// ---- LineRendChange -----------------------------------------------------------------------

void LineRendChange::start() {
    invoke("ChangeMaterial", kDelaySeconds, [this] { ChangeMaterial(); });
}

void LineRendChange::ChangeMaterial() {
    // The lookup replaces any line assigned beforehand with the one found in the scene at this
    // moment.
    line = world().find_object_of_type<LineRenderer>();
    if (!line) {
        log().error("LineRendChange: no line renderer in the scene to restyle");
        return;
    }
    line->set_material(lineMat2);
    log().debug("material change");
    line->object().add_component<Offset>();
}

// ---- ArrowRuntime -------------------------------------------------------------------------

void ArrowRuntime::start() {
    if (arrow) world().instantiate(*arrow, &object());
}

}  // namespace tg
