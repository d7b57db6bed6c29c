#include "app/graphics_quality.h"

#include <algorithm>
#include <variant>
#include <vector>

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

// The pictures of the mirrors about to be left out that no camera left in draws.
std::vector<gl::TextureId> undrawn_mirror_pictures(const gl::DrawList& list,
                                                   const TargetPicture& picture_of) {
    std::vector<gl::TextureId> pictures;
    if (!picture_of) return pictures;
    auto still_drawn = [&list](gl::RenderTargetId target) {
        return std::any_of(
            list.cameras.begin(), list.cameras.end(),
            [target](const gl::CameraView& c) { return c.target == target && !is_mirror(c); });
    };
    for (const gl::CameraView& camera : list.cameras)
        if (is_mirror(camera) && !still_drawn(camera.target))
            if (gl::TextureId picture = picture_of(camera.target)) pictures.push_back(picture);
    return pictures;
}

// Glass that showed those pictures shows a plain tint: a texture never drawn into is black.
void show_plain_glass(gl::DrawList& list, const std::vector<gl::TextureId>& pictures) {
    if (pictures.empty()) return;
    auto undrawn = [&pictures](gl::TextureId t) {
        return t != 0 && std::find(pictures.begin(), pictures.end(), t) != pictures.end();
    };
    for (gl::MeshDraw& mesh : list.meshes) {
        if (!undrawn(mesh.material.main_texture)) continue;
        mesh.material.main_texture = 0;
        mesh.material.color = {kUndrawnMirrorTint.r, kUndrawnMirrorTint.g, kUndrawnMirrorTint.b,
                               mesh.material.color.a};
    }
    // On the HUD a mirror is only its picture: a flat panel would just hide the road.
    std::erase_if(list.ui, [&undrawn](const gl::UiItem& item) {
        const auto* quad = std::get_if<gl::UiQuad>(&item);
        return quad && undrawn(quad->texture);
    });
}

}  // namespace

GraphicsLevel graphics_level_to_draw(const Prefs& prefs, bool drawn_in_software) {
    const bool chosen = prefs.has_key("Graphics") || prefs.has_key("GameGraphics");
    if (!chosen && drawn_in_software) return GraphicsLevel::Low;
    return stored_graphics_level(prefs);
}

void thin_picture_cameras(gl::DrawList& list, std::int64_t frame, int turns) {
    // Taking turns: the mirrors on one frame, the minimap on the next, so that no frame
    // carries both.
    turns = std::max(turns, 2);
    std::erase_if(list.cameras, [frame, turns](const gl::CameraView& camera) {
        return camera.target != 0 && (frame + (looks_down(camera) ? turns - 1 : 0)) % turns != 0;
    });
}

void lighten_software_page(GraphicsLevel level, gl::DrawList& list, std::int64_t frame) {
    if (level == GraphicsLevel::Low)
        for (gl::CameraView& camera : list.cameras)
            if (!looks_down(camera))
                camera.far_clip = std::min(camera.far_clip, kSoftwarePageLowDrawDistance);
    thin_picture_cameras(list, frame, kSoftwarePagePictureTurns);
}

void apply_graphics_level(GraphicsLevel level, gl::DrawList& list, bool software_renderer,
                          const TargetPicture& picture_of) {
    if (level == GraphicsLevel::High) return;
    const bool low = level == GraphicsLevel::Low;
    if (software_renderer) list.view_scale = low ? kLowViewScale : kMediumViewScale;
    const float distance = low ? kLowDrawDistance : kMediumDrawDistance;
    for (gl::CameraView& camera : list.cameras)
        if (!looks_down(camera)) camera.far_clip = std::min(camera.far_clip, distance);
    if (level != GraphicsLevel::Low) return;
    list.environment.light.shadows = false;
    const std::vector<gl::TextureId> undrawn = undrawn_mirror_pictures(list, picture_of);
    std::erase_if(list.cameras, is_mirror);
    show_plain_glass(list, undrawn);
}

}  // namespace tg::app
