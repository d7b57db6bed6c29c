#include "app/graphics_quality.h"

#include <algorithm>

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
