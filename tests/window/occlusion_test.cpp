// What a building's core hides from a camera in a street.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/window/occlusion.h"

namespace tg::gl {
namespace {

// A camera at eye height looking along +Z down a street, as the window's view does.
constexpr Vec3 kEye{0, 1.5f, 0};
const Mat4 kViewProj = Mat4::perspective(60, 16.0f / 9, 0.3f, 1000) * Mat4::view(kEye, Quat{});

// A block 20 m wide and 8 m tall across the street, from 20 to 30 m ahead.
constexpr OccluderBox kWall{{-10, 0, 20}, {10, 8, 30}};

OcclusionBuffer street_with_wall(Vec3 eye = kEye, const Mat4& view_proj = kViewProj) {
    OcclusionBuffer buffer;
    buffer.begin(view_proj, eye, 0.3f);
    buffer.add_occluder(kWall, Mat4::identity());
    return buffer;
}

TEST(Occlusion, OnlyWhatLiesWhollyBehindTheWallIsHidden) {
    const OcclusionBuffer buffer = street_with_wall();
    struct Case {
        const char* what;
        OccluderBox box;
        bool hidden;
    };
    // The wall's top edge seen from the eye rises 0.325 m a metre, its side 0.5 m a metre.
    const Case cases[] = {
        {"a box behind it", {{-1, 0, 40}, {1, 2, 42}}, true},
        {"a tall one far behind, under its top edge", {{-3, 0, 60}, {3, 19, 64}}, true},
        {"one peeking over its top", {{-1, 14, 40}, {1, 16, 42}}, false},
        {"one peeking round its side", {{18, 0, 40}, {22, 2, 42}}, false},
        {"one beside it, in the open", {{25, 0, 40}, {27, 2, 42}}, false},
        {"one in front of it", {{-1, 0, 10}, {1, 2, 12}}, false},
        {"one touching its front", {{-1, 0, 19.95f}, {1, 2, 21}}, false},
        {"one around the camera", {{-1, 0, -1}, {1, 2, 1}}, false},
        {"one behind the camera", {{-1, 0, -42}, {1, 2, -40}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buffer.hides(c.box, Mat4::identity()), c.hidden) << c.what;
}

TEST(Occlusion, AWallCoversAtItsFarthestDepthAndOnlyWhereItCoversWholePixels) {
    const OcclusionBuffer buffer = street_with_wall();
    // Its front face, 20 m away, is what shows: not its back 30 m away.
    EXPECT_NEAR(buffer.depth_at(OcclusionBuffer::kWidth / 2, OcclusionBuffer::kHeight / 2 - 5), 20,
                0.05);
    // The wall's side edge lands at x = 0.5 / tan(30 deg) / (16 / 9) of the half width
    // right of the centre: the pixel it cuts stays open, the one inside is covered.
    const float edge =
        OcclusionBuffer::kWidth / 2.0f * (1 + 0.5f / (std::tan(30 * kDegToRad) * 16.0f / 9));
    const int cut = static_cast<int>(edge);
    const int row = OcclusionBuffer::kHeight / 2;
    EXPECT_TRUE(std::isinf(buffer.depth_at(cut, row)));
    EXPECT_LT(buffer.depth_at(cut - 1, row), 21);
}

TEST(Occlusion, ACameraInsideABuildingHidesNothingWithIt) {
    const OccluderBox behind{{-1, 0, 40}, {1, 2, 42}};
    const OcclusionBuffer inside =
        street_with_wall({0, 1.5f, 25}, Mat4::perspective(60, 16.0f / 9, 0.3f, 1000) *
                                            Mat4::view({0, 1.5f, 25}, Quat{}));
    EXPECT_EQ(inside.occluders(), 0);
    EXPECT_FALSE(inside.hides(behind, Mat4::identity()));

    // Half a metre from its face the wall fills the view and still hides what is behind.
    const Vec3 close{0, 1.5f, 19.5f};
    const OcclusionBuffer at_face = street_with_wall(
        close, Mat4::perspective(60, 16.0f / 9, 0.3f, 1000) * Mat4::view(close, Quat{}));
    EXPECT_TRUE(at_face.hides(behind, Mat4::identity()));
}

TEST(Occlusion, ABuildingTurnedAndMovedByItsWorldMatrixHidesWhatIsBehindIt) {
    // The same block 20 m wide, built along X and turned a quarter round at 30 m ahead: now
    // 20 m deep and 10 m wide.
    OcclusionBuffer buffer;
    buffer.begin(kViewProj, kEye, 0.3f);
    const OccluderBox block{{-10, 0, -5}, {10, 8, 5}};
    buffer.add_occluder(block, Mat4::trs({0, 0, 30}, Quat::euler(0, 90, 0), {1, 1, 1}));
    EXPECT_TRUE(buffer.hides({{-1, 0, 50}, {1, 2, 52}}, Mat4::identity()));
    EXPECT_FALSE(buffer.hides({{11, 0, 50}, {15, 2, 52}}, Mat4::identity()))
        << "the turned block is 10 m wide: this one peeks past its edge";
    // A draw placed by its own world matrix is tested where it stands.
    EXPECT_TRUE(buffer.hides({{-1, 0, -1}, {1, 2, 1}}, Mat4::translation({0, 0, 60})));
}

TEST(Occlusion, AnEmptyBufferHidesNothing) {
    OcclusionBuffer buffer;
    buffer.begin(kViewProj, kEye, 0.3f);
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(buffer.hides({{-1, 0, 40}, {1, 2, 42}}, Mat4::identity()));
}

}  // namespace
}  // namespace tg::gl
