#include "app/graphics_quality.h"

#include <algorithm>

#include "platform/prefs.h"

namespace tg::app {

namespace {

// The mirrors are cameras drawing into a texture; the minimap's camera, which also draws into
// one, looks steeply down on the city and stays.
bool looks_down(const gl::CameraView& camera) {
    return camera.orthographic || (camera.rotation * Vec3::forward()).y < -0.5f;
}

bool is_mirror(const gl::CameraView& camera) {
    return camera.target != 0 && !looks_down(camera);
}

}  // namespace

GraphicsLevel graphics_level_to_draw(const Prefs& prefs, bool drawn_in_software) {
    const bool chosen = prefs.has_key("Graphics") || prefs.has_key("GameGraphics");
    if (!chosen && drawn_in_software) return GraphicsLevel::Low;
    return stored_graphics_level(prefs);
}

void thin_picture_cameras(gl::DrawList& list, std::int64_t frame) {
    // Taking turns: the mirrors on one frame, the minimap on the next, so that every frame
    // carries about half of their cost.
    std::erase_if(list.cameras, [frame](const gl::CameraView& camera) {
        return camera.target != 0 && (frame + (looks_down(camera) ? 1 : 0)) % 2 != 0;
    });
}

void apply_graphics_level(GraphicsLevel level, gl::DrawList& list, bool software_renderer) {
    if (level == GraphicsLevel::High) return;
    const bool low = level == GraphicsLevel::Low;
    if (software_renderer) list.view_scale = low ? kLowViewScale : kMediumViewScale;
    const float distance = low ? kLowDrawDistance : kMediumDrawDistance;
    for (gl::CameraView& camera : list.cameras)
        if (!looks_down(camera)) camera.far_clip = std::min(camera.far_clip, distance);
    if (level != GraphicsLevel::Low) return;
    list.environment.light.shadows = false;
    std::erase_if(list.cameras, is_mirror);
}

}  // namespace tg::app
