/*
 * Works out which screen rectangles a UI quad hides completely. An image is first reduced to a
 * 64-bit mask of opaque cells, which depends on no quad and so can serve each quad showing that
 * image; the mask and a quad's placement then give rectangles that are appended to the caller's
 * list. Both steps round towards less cover, since a rectangle claimed wrongly would leave a hole
 * in the view, while a missed one only costs shading.
 */
#include "engine/window/ui_cover.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tg::gl {

namespace {

// The texels of cell `i` of the grid along a side of `size` texels.
std::pair<int, int> cell_span(int i, int size) {
    // The start rounds down and the end rounds up, so neighbouring cells may share a texel: with
    // 10 texels, cell 0 takes texels 0 and 1, and cell 1 takes 1 and 2. A texel that is not opaque
    // thus spoils every cell it touches.
    const int from = i * size / kOpacityGrid;
    const int to = std::max(from + 1, ((i + 1) * size + kOpacityGrid - 1) / kOpacityGrid);
    return {std::min(from, size - 1), std::min(to, size)};
}

bool cell_opaque(const Image& image, int column, int row) {
    const auto [x0, x1] = cell_span(column, image.width);
    const auto [y0, y1] = cell_span(row, image.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t alpha =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                 static_cast<std::size_t>(x)) *
                    4 +
                3;
            if (image.rgba[alpha] != 255) return false;
        }
    return true;
}

// Narrows `r` to the overlap and tells whether any is left. `r` is overwritten even when the
// answer is false, and rectangles that merely touch do not overlap.
bool intersect(Rect& r, const Rect& with) {
    const float x0 = std::max(r.x, with.x), y0 = std::max(r.y, with.y);
    const float x1 = std::min(r.x + r.w, with.x + with.w);
    const float y1 = std::min(r.y + r.h, with.y + with.h);
    r = {x0, y0, x1 - x0, y1 - y0};
    return r.w > 0 && r.h > 0;
}

}  // namespace

std::uint64_t opaque_cells(const Image& image) {
    // A pixel buffer too short for the stated size counts as having no opaque cells, which also
    // keeps cell_opaque from reading past its end.
    if (image.empty() || image.rgba.size() < static_cast<std::size_t>(image.width) *
                                                 static_cast<std::size_t>(image.height) * 4)
        return 0;
    std::uint64_t cells = 0;
    for (int row = 0; row < kOpacityGrid; ++row)
        for (int column = 0; column < kOpacityGrid; ++column)
            if (cell_opaque(image, column, row)) cells |= std::uint64_t{1} << (row * 8 + column);
    return cells;
}

void add_opaque_cover(const UiQuad& quad, std::uint64_t cells, Vec2 texture_size,
                      std::vector<Rect>& cover) {
    // A zero uv size would be divided by below; a negative one is accepted as a mirrored texture.
    // The negated comparisons turn away NaN sizes too.
    if (cells == 0 || quad.color.a < 1 || quad.rotation != 0 || quad.fill != FillMethod::none ||
        quad.uv.w == 0 || quad.uv.h == 0 || !(quad.rect.w > 0) || !(quad.rect.h > 0))
        return;
    // A texel's size on screen: filtering blends a texel's neighbours into it.
    const float texel = texture_size.x > 0 && texture_size.y > 0
                            ? std::max(quad.rect.w / std::abs(quad.uv.w * texture_size.x),
                                       quad.rect.h / std::abs(quad.uv.h * texture_size.y))
                            : 0.0f;
    // A 64-texel texture drawn 128 pixels wide and high has texels of 2 pixels, giving a margin of
    // 3.
    const float margin = 1 + texel;
    const float cell = 1.0f / kOpacityGrid;
    // Captures the mask by reference, so cells cleared further down read as not opaque from then
    // on.
    auto opaque = [&cells](int column, int row) { return (cells >> (row * 8 + column)) & 1; };
    auto run_opaque = [&](int from, int to, int row) {
        for (int c = from; c < to; ++c)
            if (!opaque(c, row)) return false;
        return true;
    };
    // Runs of opaque cells along a row, each carried down the rows below while they hold it
    // whole (its cells then taken).
    for (int row = 0; row < kOpacityGrid; ++row)
        for (int column = 0; column < kOpacityGrid;) {
            if (!opaque(column, row)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < kOpacityGrid && opaque(column, row)) ++column;
            // If row 0 is opaque in columns 2 to 5 and row 1 in columns 1 to 6, the first
            // rectangle covers columns 2 to 5 of both rows, and columns 1 and 6 of row 1 become
            // rectangles of their own.
            int last_row = row;
            while (last_row + 1 < kOpacityGrid && run_opaque(first, column, last_row + 1))
                ++last_row;
            for (int r = row; r <= last_row; ++r)
                for (int c = first; c < column; ++c) cells &= ~(std::uint64_t{1} << (r * 8 + c));
            // The run's texture rectangle where the quad shows it, as fractions of the quad.
            float fx0 = (static_cast<float>(first) * cell - quad.uv.x) / quad.uv.w;
            float fx1 = (static_cast<float>(column) * cell - quad.uv.x) / quad.uv.w;
            float fy0 = (static_cast<float>(row) * cell - quad.uv.y) / quad.uv.h;
            float fy1 = (static_cast<float>(last_row + 1) * cell - quad.uv.y) / quad.uv.h;
            // A mirrored quad has a negative uv size, which puts the edges in reverse order.
            if (fx0 > fx1) std::swap(fx0, fx1);
            if (fy0 > fy1) std::swap(fy0, fy1);
            // A run wholly outside the part of the texture shown ends up with its edges crossed
            // here, and its negative size drops it below.
            fx0 = std::max(fx0, 0.0f);
            fy0 = std::max(fy0, 0.0f);
            fx1 = std::min(fx1, 1.0f);
            fy1 = std::min(fy1, 1.0f);
            // For a quad 160 pixels wide showing the whole of a 160-texel texture at its own size,
            // columns 2 to 5 span pixels 40 to 120; the margin of 2 leaves 42 to 118.
            Rect r{quad.rect.x + fx0 * quad.rect.w + margin,
                   quad.rect.y + fy0 * quad.rect.h + margin, (fx1 - fx0) * quad.rect.w - 2 * margin,
                   (fy1 - fy0) * quad.rect.h - 2 * margin};
            if (r.w <= 0 || r.h <= 0) continue;
            if (quad.clip && !intersect(r, *quad.clip)) continue;
            cover.push_back(r);
        }
}

}  // namespace tg::gl
