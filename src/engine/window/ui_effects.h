#pragma once
// UI effects built from plain quads.
#include "engine/window/draw_list.h"

namespace tg::gl {

// The shine: a slanted band of light crossing `face` from left to right as `phase` goes from
// 0 to 1, clipped to the face. `width` is the band's width as a fraction of the face's.
// `band_texture` is Renderer::shine_texture().
inline UiQuad shine_band(Rect face, Color color, float width, float phase, TextureId band_texture) {
    UiQuad q;
    const float band = std::max(width, 0.01f) * face.w;
    const float travel = face.w + band + face.h * 0.4f;  // centred on the face at 0.5
    q.rect = {face.x - band - face.h * 0.2f + travel * phase, face.y - face.h * 0.5f, band,
              face.h * 2};
    q.color = color;
    q.texture = band_texture;
    q.rotation = 20;
    q.clip = face;
    return q;
}

}  // namespace tg::gl
