// The cutscene cameras of every level fly through open air: at no moment of a start or end
// cutscene is the camera inside a building (or close enough to a wall to see through it).
#include <gtest/gtest.h>

#include <string>

#include "content/gameplay/gameplay_scene.h"
#include "level/level_fixture.h"
#include "platform/animation.h"

namespace tg::test {
namespace {

// The camera's near plane reaches this far; closer to a wall it shows the inside.
constexpr float kClearance = 1.0f;

class CutsceneCameras : public LevelFixture {};

TEST_F(CutsceneCameras, EveryLevelsCameraPathStaysClearOfTheBuildings) {
    start_level(0);
    const content::GameplayContent& c = content::gameplay_content(world);
    const auto& buildings = c.city().buildings();
    struct Shot {
        const char* scene;
        const char* camera;
    };
    for (const Shot shot :
         {Shot{"StartCutScenes", "CutSceneCamera"}, Shot{"EndCutScenes", "EndCutSceneCamera"}}) {
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            const std::string name = std::string(shot.scene) + "[" + std::to_string(i) + "]";
            SCOPED_TRACE(name);
            Object* scene = world.find_including_inactive(name);
            ASSERT_NE(scene, nullptr);
            auto* timeline = scene->get_component<CutsceneTimeline>();
            if (!timeline) timeline = scene->get_component_in_children<CutsceneTimeline>(true);
            ASSERT_NE(timeline, nullptr);
            Object* camera = scene->find_descendant(shot.camera);
            ASSERT_NE(camera, nullptr);
            int inside = 0;
            for (float t = 0; t <= timeline->duration(); t += 0.05f) {
                timeline->seek(t);
                const Vec3 p = camera->transform().position();
                for (const auto& b : buildings) {
                    const Vec3 d = p - b.center;
                    if (std::abs(d.x) < b.half_extents.x + kClearance &&
                        std::abs(d.y) < b.half_extents.y + kClearance &&
                        std::abs(d.z) < b.half_extents.z + kClearance) {
                        if (inside++ == 0) {
                            ADD_FAILURE()
                                << "at " << t << " s the camera at (" << p.x << ", " << p.y << ", "
                                << p.z << ") is in the building at (" << b.center.x << ", "
                                << b.center.z << "), " << 2 * b.half_extents.y << " m tall";
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tg::test
