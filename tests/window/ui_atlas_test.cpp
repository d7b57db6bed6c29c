// Packing the UI's sprites onto shared pages.
#include <gtest/gtest.h>

#include <vector>

#include "engine/window/ui_atlas.h"

namespace tg::gl {
namespace {

// Fills a UiAtlasPacker until its pages run out and checks each spot it hands out, then checks the
// border that with_repeated_edges() puts round an image. A placed sprite owns its own rectangle
// plus a gutter on all four sides, and the overlap() helper compares those larger rectangles. The
// packer refuses a sprite by returning an empty optional, which the tests treat as a normal
// answer.
struct Placed {
    UiAtlasPacker::Spot spot;
    int w, h;
};

// Both rectangles are widened by the gutter, so neighbours in a row need two gutters between them.
// The comparisons are strict: gutters that only touch do not overlap.
bool overlap(const Placed& a, const Placed& b) {
    constexpr int g = UiAtlasPacker::kGutter;
    if (a.spot.page != b.spot.page) return false;
    return a.spot.x - g < b.spot.x + b.w + g && b.spot.x - g < a.spot.x + a.w + g &&
           a.spot.y - g < b.spot.y + b.h + g && b.spot.y - g < a.spot.y + a.h + g;
}

// Sprites of mixed sizes, with their gutters, never share texels, stay on their page and start
// on whole texels of the coarsest mipmap level; pages are added as they fill, up to the most.
TEST(UiAtlas, SpritesWithTheirGuttersNeverOverlapAndStayOnTheirPage) {
    UiAtlasPacker packer;
    std::vector<Placed> placed;
    const int sizes[][2] = {{128, 128}, {64, 32}, {320, 320}, {136, 216}, {4, 4}, {170, 70}};
    // Up to 240 placements are tried. A refusal is skipped rather than ending the loop, since a
    // small sprite may still fit where a large one did not.
    for (int round = 0; round < 40; ++round)
        for (const auto& size : sizes)
            if (auto spot = packer.place(size[0], size[1]))
                placed.push_back({*spot, size[0], size[1]});
    ASSERT_GT(placed.size(), 60u);
    EXPECT_EQ(packer.pages(), UiAtlasPacker::kMostPages) << "the rounds fill every page";
    constexpr int g = UiAtlasPacker::kGutter, page = UiAtlasPacker::kPageSize;
    // Each mipmap level halves the page, so a start divisible by 2 to the power of the coarsest
    // level stays on a whole texel all the way down; level 3, for example, would need multiples of
    // 8.
    constexpr int step = 1 << UiAtlasPacker::kCoarsestLevel;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        EXPECT_GE(p.spot.x - g, 0);
        EXPECT_GE(p.spot.y - g, 0);
        EXPECT_LE(p.spot.x + p.w + g, page);
        EXPECT_LE(p.spot.y + p.h + g, page);
        EXPECT_EQ(p.spot.x % step, 0);
        EXPECT_EQ(p.spot.y % step, 0);
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(overlap(p, placed[j])) << i << " and " << j;
    }
}

TEST(UiAtlas, ImagesTooBigOrEmptyKeepToTheirOwnTexture) {
    UiAtlasPacker packer;
    EXPECT_FALSE(packer.place(UiAtlasPacker::kLargestSide + 1, 8));
    EXPECT_FALSE(packer.place(8, UiAtlasPacker::kLargestSide + 1));
    EXPECT_FALSE(packer.place(0, 8));
    // Refused images must not open a page.
    EXPECT_EQ(packer.pages(), 0);
    EXPECT_TRUE(packer.place(UiAtlasPacker::kLargestSide, UiAtlasPacker::kLargestSide));
}

TEST(UiAtlas, TheGutterRepeatsTheNearestEdgeTexel) {
    // 2 x 2: red, green over blue, white.
    Image sprite{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    // A border of 3 on both sides turns 2 x 2 into 8 x 8, with the sprite at 3 to 4 on each axis.
    const Image out = with_repeated_edges(sprite, 3);
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 8);
    auto texel = [&](int x, int y) {
        const std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(texel(0, 0), (std::vector<int>{255, 0, 0})) << "the corner takes the corner";
    EXPECT_EQ(texel(7, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(texel(0, 7), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(texel(7, 7), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(texel(3, 4), (std::vector<int>{0, 0, 255})) << "the sprite itself in the middle";
    // Less the border, (5, 1) is (2, -2) in the sprite, and the nearest texel to that is (1, 0),
    // the green one.
    EXPECT_EQ(texel(5, 1), (std::vector<int>{0, 255, 0})) << "above the top edge";
    EXPECT_TRUE(with_repeated_edges(Image{2, 2, {}}, 3).empty()) << "pixels missing";
}

}  // namespace
}  // namespace tg::gl
