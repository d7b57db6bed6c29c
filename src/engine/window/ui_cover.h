#pragma once
// What the UI hides of the 3D view. The window's view is drawn before its UI, so the pixels
// under wholly opaque UI (buttons, panels, banners) would be shaded only to be painted over;
// marked nearest in the depth buffer first, they fail the depth test instead.
#include <cstdint>
#include <vector>

#include "engine/window/draw_list.h"
#include "engine/window/image_io.h"

namespace tg::gl {

// Which cells of an 8 x 8 grid over the image are wholly opaque: bit row * 8 + column, rows
// from the top. Every cell holds at least one texel, however small the image.
constexpr int kOpacityGrid = 8;
std::uint64_t opaque_cells(const Image& image);
constexpr std::uint64_t kAllCellsOpaque = ~std::uint64_t{0};

// Adds the parts of the quad that show wholly opaque, in UI pixels: its texture's opaque cells
// (`cells`, over a texture of `texture_size` texels; a plain quad has every cell opaque and
// no size) drawn where the quad shows them, a pixel and a texel in from their edges, where
// blending and filtering may let the view show through. Rotated, filled, see-through and
// clipped-away quads add nothing.
void add_opaque_cover(const UiQuad& quad, std::uint64_t cells, Vec2 texture_size,
                      std::vector<Rect>& cover);

}  // namespace tg::gl
