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

}  // namespace
}  // namespace tg::app
