// Which parts of the UI hide the 3D view wholly.
#include <gtest/gtest.h>

#include "engine/window/ui_cover.h"

namespace tg::gl {
namespace {

Image with_alpha(int width, int height, auto alpha_at) {
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.rgba.insert(image.rgba.end(),
                              {9, 9, 9, static_cast<std::uint8_t>(alpha_at(x, y))});
    return image;
}

std::uint64_t bit(int column, int row) {
    return std::uint64_t{1} << (row * 8 + column);
}

TEST(UiCover, CellsAreOpaqueOnlyWhenEveryTexelInThemIs) {
    // 16 texels: two a cell; the outer ring of texels half see-through.
    const Image framed = with_alpha(
        16, 16, [](int x, int y) { return x == 0 || y == 0 || x == 15 || y == 15 ? 128 : 255; });
    std::uint64_t inner = 0;
    for (int row = 1; row < 7; ++row)
        for (int column = 1; column < 7; ++column) inner |= bit(column, row);
    EXPECT_EQ(opaque_cells(framed), inner);
    // Fewer texels than cells: each cell holds at least one.
    EXPECT_EQ(opaque_cells(with_alpha(1, 1, [](int, int) { return 255; })), kAllCellsOpaque);
    const std::uint64_t corner =
        opaque_cells(with_alpha(3, 3, [](int x, int y) { return x == 0 && y == 0 ? 0 : 255; }));
    EXPECT_FALSE(corner & bit(0, 0));
    EXPECT_TRUE(corner & bit(7, 7));
    EXPECT_EQ(opaque_cells(Image{4, 4, {}}), 0u) << "pixels missing: nothing known";
}

TEST(UiCover, AQuadCoversItsOpaqueCellsWhereItShowsThem) {
    UiQuad plain;
    plain.rect = {10, 20, 100, 50};
    std::vector<Rect> cover;
    add_opaque_cover(plain, kAllCellsOpaque, {}, cover);
    ASSERT_EQ(cover.size(), 1u) << "one rectangle, a pixel in from the edges";
    EXPECT_EQ(cover[0], (Rect{11, 21, 98, 48}));

    // The left half of a 64-texel texture is opaque; the quad shows it turned over, so the
    // opaque half is on the right. Texels are 2 pixels: 3 in from the edges.
    std::uint64_t left_half = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 4; ++column) left_half |= bit(column, row);
    UiQuad turned;
    turned.rect = {0, 0, 128, 128};
    turned.uv = {1, 0, -1, 1};
    cover.clear();
    add_opaque_cover(turned, left_half, {64, 64}, cover);
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_EQ(cover[0], (Rect{67, 3, 58, 122}));

    // A clip keeps its part; see-through, rotated or filled quads cover nothing.
    UiQuad clipped = plain;
    clipped.clip = Rect{0, 0, 60, 40};
    cover.clear();
    add_opaque_cover(clipped, kAllCellsOpaque, {}, cover);
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_EQ(cover[0], (Rect{11, 21, 49, 19}));
    UiQuad faded = plain, turning = plain, filling = plain;
    faded.color.a = 0.99f;
    turning.rotation = 5;
    filling.fill = FillMethod::horizontal;
    cover.clear();
    for (const UiQuad& q : {faded, turning, filling})
        add_opaque_cover(q, kAllCellsOpaque, {}, cover);
    EXPECT_TRUE(cover.empty());
}

}  // namespace
}  // namespace tg::gl
