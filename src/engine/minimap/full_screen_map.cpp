/*
 * Drives the large map picture: button clicks open, close, centre and zoom it, and drags slide it.
 * Opening shows the panel, enables the lens camera and then calls press_focus. Zoom is kept
 * nowhere but in the lens, as half the height of ground it shows, while panning moves the
 * transform of player_minimap_camera and then holds it inside the area. Each part is checked for
 * null before use, so a map lacking one skips the work that needs it.
 */
#include <algorithm>

#include "platform/minimap.h"

namespace tg {

void FullScreenMap::on_enable() {
    if (open_button) open_button->on_click.add(this, &FullScreenMap::open);
    if (close_button) close_button->on_click.add(this, &FullScreenMap::close);
    if (focus_button) focus_button->on_click.add(this, &FullScreenMap::press_focus);
    if (zoom_in_button) zoom_in_button->on_click.add(this, &FullScreenMap::zoom_in);
    if (zoom_out_button) zoom_out_button->on_click.add(this, &FullScreenMap::zoom_out);
}

// Each listener added in on_enable is removed here with the same object and method. Hiding the map
// as well stops the lens from rendering after its buttons have gone dead.
void FullScreenMap::on_disable() {
    if (open_button) open_button->on_click.remove(this, &FullScreenMap::open);
    if (close_button) close_button->on_click.remove(this, &FullScreenMap::close);
    if (focus_button) focus_button->on_click.remove(this, &FullScreenMap::press_focus);
    if (zoom_in_button) zoom_in_button->on_click.remove(this, &FullScreenMap::zoom_in);
    if (zoom_out_button) zoom_out_button->on_click.remove(this, &FullScreenMap::zoom_out);
    show(false);
}

bool FullScreenMap::is_open() const {
    return map_panel && map_panel->active_self();
}

void FullScreenMap::open() {
    show(true);
    press_focus();
}

void FullScreenMap::close() {
    show(false);
}

void FullScreenMap::show(bool shown) {
    if (map_panel) map_panel->set_active(shown);
    // The map's camera costs a pass only while its picture is on screen.
    if (lens) lens->set_enabled(shown);
}

float FullScreenMap::zoom() const {
    return lens ? lens->orthographic_size() : kDefaultZoom;
}

void FullScreenMap::set_zoom(float half_height) {
    if (lens) lens->set_orthographic_size(std::clamp(half_height, kMinZoom, max_zoom()));
}

float FullScreenMap::max_zoom() const {
    if (!area) return kMaxZoom;
    // All of the area fits the picture's height, with a little room round it.
    const float half = std::max(area->extents.x, area->extents.z) * 1.15f;
    // Half sizes of 100 by 40 metres give 115 before the clamp.
    return std::clamp(half, kMinZoom, kMaxZoom);
}

void FullScreenMap::keep_over_area() {
    if (!area || !player_minimap_camera) return;
    Transform& point = player_minimap_camera->transform();
    Vec3 at = point.position();
    // Only x and z are held, so the camera keeps its height.
    at.x = std::clamp(at.x, area->min().x, area->max().x);
    at.z = std::clamp(at.z, area->min().z, area->max().z);
    point.set_position(at);
}

void FullScreenMap::pan(Vec2 pixels) {
    if (!player_minimap_camera || !lens || !map_image) return;
    const float picture_height = map_image->rect_transform().screen_rect().height;
    if (picture_height <= 0) return;
    // The picture's height spans twice the zoom: at zoom 50 on 500 pixels, one pixel is 0.2
    // metres.
    const float metres_per_pixel = 2 * zoom() / picture_height;
    const Transform& view = lens->transform();
    Vec3 move = (view.right() * pixels.x + view.up() * pixels.y) * metres_per_pixel;
    move.y = 0;  // the view slides over the city; it never climbs or sinks
    Transform& point = player_minimap_camera->transform();
    // The point moves against the drag, so the ground follows the pointer.
    point.set_position(point.position() - move);
    keep_over_area();
}

}  // namespace tg
