// The window's drawing quality follows the stored graphics level.
#include <gtest/gtest.h>

#include "app/graphics_quality.h"
#include "engine/install.h"
#include "platform/world.h"

namespace tg::app {
namespace {

gl::DrawList scene_with_mirror_and_minimap() {
    gl::DrawList list;
    gl::CameraView main_view;
    main_view.far_clip = 1000;
    gl::CameraView mirror;
    mirror.target = 3;
    gl::CameraView minimap;
    minimap.target = 4;
    minimap.rotation = Quat::euler(46.5f, 0, 0);  // looking down on the map
    minimap.far_clip = 800;
    list.cameras = {main_view, mirror, minimap};
    return list;
}

TEST(GraphicsQuality, EachLevelDrawsWhatItPromises) {
    struct Case {
        const char* graphics;  // the stored text
        bool shadows;
        std::size_t cameras;
        float distance;
    };
    const Case cases[] = {
        {"Low", false, 2, kLowDrawDistance},
        {"Medium", true, 3, kMediumDrawDistance},
        {"High", true, 3, 1000},
        {"", true, 3, 1000},  // nothing chosen yet: everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphics);
        World world;
        install_engine(world);
        if (*c.graphics) world.prefs().set_string("Graphics", c.graphics);
        gl::DrawList list = scene_with_mirror_and_minimap();
        apply_graphics_level(stored_graphics_level(world.prefs()), list);
        EXPECT_EQ(list.environment.light.shadows, c.shadows);
        ASSERT_EQ(list.cameras.size(), c.cameras);
        EXPECT_EQ(list.cameras.front().far_clip, c.distance);
        EXPECT_EQ(list.cameras.back().target, 4u) << "the minimap stays";
        EXPECT_EQ(list.cameras.back().far_clip, 800) << "the minimap sees as far as ever";
    }
}

// Low leaves the mirror cameras out; the cab's glass then shows a plain tint and the HUD no
// mirror, not the black of a picture never drawn. Other pictures (the minimap's) and other
// textures stay, and so does the mirror's picture at the levels that draw it.
TEST(GraphicsQuality, AMirrorLeftOutShowsNoBlackPicture) {
    constexpr gl::TextureId kMirrorPicture = 30, kMinimapPicture = 40, kPaint = 7;
    auto picture_of = [](gl::RenderTargetId target) { return gl::TextureId{target * 10}; };
    auto textures_on_hud = [](const gl::DrawList& list) {
        std::vector<gl::TextureId> shown;
        for (const gl::UiItem& item : list.ui) shown.push_back(std::get<gl::UiQuad>(item).texture);
        return shown;
    };
    for (GraphicsLevel level : {GraphicsLevel::Low, GraphicsLevel::Medium}) {
        SCOPED_TRACE(static_cast<int>(level));
        gl::DrawList list = scene_with_mirror_and_minimap();
        for (gl::TextureId texture : {kMirrorPicture, kMinimapPicture, kPaint}) {
            gl::MeshDraw mesh;
            mesh.material.main_texture = texture;
            mesh.material.color.a = 0.5f;
            list.meshes.push_back(mesh);
            gl::UiQuad quad;
            quad.texture = texture;
            list.ui.emplace_back(quad);
        }
        apply_graphics_level(level, list, false, picture_of);
        const gl::SurfaceMaterial& glass = list.meshes[0].material;
        if (level == GraphicsLevel::Low) {
            EXPECT_EQ(glass.main_texture, 0u);
            EXPECT_EQ(glass.color, (Color{kUndrawnMirrorTint.r, kUndrawnMirrorTint.g,
                                          kUndrawnMirrorTint.b, 0.5f}));
            EXPECT_EQ(textures_on_hud(list), (std::vector<gl::TextureId>{kMinimapPicture, kPaint}));
        } else {
            EXPECT_EQ(glass.main_texture, kMirrorPicture);
            EXPECT_EQ(textures_on_hud(list),
                      (std::vector<gl::TextureId>{kMirrorPicture, kMinimapPicture, kPaint}));
        }
        EXPECT_EQ(list.meshes[1].material.main_texture, kMinimapPicture);
        EXPECT_EQ(list.meshes[2].material.main_texture, kPaint);
    }
}

// Only a software renderer, where every pixel costs the processor, draws a smaller 3D view.
TEST(GraphicsQuality, LowerLevelsDrawASmallerViewOnlyUnderASoftwareRenderer) {
    struct Case {
        GraphicsLevel level;
        bool software;
        float scale;
    };
    const Case cases[] = {
        {GraphicsLevel::Low, true, kLowViewScale},
        {GraphicsLevel::Medium, true, kMediumViewScale},
        {GraphicsLevel::High, true, 1},
        {GraphicsLevel::Low, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        gl::DrawList list = scene_with_mirror_and_minimap();
        apply_graphics_level(c.level, list, c.software);
        EXPECT_EQ(list.view_scale, c.scale);
    }
}

// Drawn in software (a browser with no graphics hardware), a player who has chosen nothing
// gets low; a choice, made on either settings screen, is kept there too.
TEST(GraphicsQuality, SoftwareDrawingStartsLowUntilThePlayerChooses) {
    struct Case {
        const char* key;  // what a settings screen stored, if anything
        const char* text;
        std::int32_t index;
        bool software;
        GraphicsLevel drawn;
    };
    const Case cases[] = {
        {nullptr, "", 0, false, GraphicsLevel::High},
        {nullptr, "", 0, true, GraphicsLevel::Low},
        {"Graphics", "High", 0, true, GraphicsLevel::High},
        {"Graphics", "Medium", 0, true, GraphicsLevel::Medium},
        {"GameGraphics", "", 2, true, GraphicsLevel::High},
        {"Graphics", "Low", 0, false, GraphicsLevel::Low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key ? c.key : "nothing") + (c.software ? " software" : ""));
        World world;
        install_engine(world);
        if (c.key && *c.text) world.prefs().set_string(c.key, c.text);
        if (c.key && !*c.text) world.prefs().set_int(c.key, c.index);
        EXPECT_EQ(graphics_level_to_draw(world.prefs(), c.software), c.drawn);
    }
}

TEST(GraphicsQuality, SoftwareDrawingTakesTheTexturePicturesInTurns) {
    struct Case {
        std::int64_t frame;
        int turns;
        gl::RenderTargetId drawn;  // the one texture camera left (0: none this frame)
    };
    const Case cases[] = {
        {10, 2, 3}, {11, 2, 4}, {12, 2, 3},              // every other frame, natively
        {12, 3, 3}, {13, 3, 4}, {14, 3, 0}, {15, 3, 3},  // every third, in a page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " of " << c.turns);
        gl::DrawList list = scene_with_mirror_and_minimap();
        thin_picture_cameras(list, c.frame, c.turns);
        ASSERT_EQ(list.cameras.size(), c.drawn ? 2u : 1u);
        EXPECT_EQ(list.cameras[0].target, 0u) << "the screen is drawn every frame";
        if (c.drawn) {
            EXPECT_EQ(list.cameras[1].target, c.drawn) << "never both in one frame";
        }
    }
}

// A page drawn in software sees less far at low only; the minimap sees what it always does.
TEST(GraphicsQuality, ASoftwarePageSeesLessFarAtLow) {
    for (GraphicsLevel level : {GraphicsLevel::Low, GraphicsLevel::High}) {
        SCOPED_TRACE(static_cast<int>(level));
        gl::DrawList list = scene_with_mirror_and_minimap();
        apply_graphics_level(level, list);
        lighten_software_page(level, list, 13);  // a minimap frame
        ASSERT_EQ(list.cameras.size(), 2u);
        EXPECT_EQ(list.cameras.front().far_clip,
                  level == GraphicsLevel::Low ? kSoftwarePageLowDrawDistance : 1000);
        EXPECT_EQ(list.cameras.back().far_clip, 800);
    }
}

}  // namespace
}  // namespace tg::app
