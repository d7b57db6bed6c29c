// The ad test panel of a debug run on the driving screen: folded away it leaves every control
// of the HUD and the banners free, and its tab opens and closes it.
#include <gtest/gtest.h>

#include "content/screen_layout.h"
#include "engine/sdk/ad_placeholders.h"
#include "engine/sdk/ad_sdk_simulator.h"
#include "level/gameplay_hud.h"
#include "level/level_fixture.h"
#include "platform/ui.h"

namespace tg::test {
namespace {

class TestPanelOnTheDrivingScreen : public LevelFixture {
  protected:
    TestPanelOnTheDrivingScreen() {
        world.add_system<sdk::AdPlaceholders>(world, *world.system<sdk::AdSdkSimulator>());
    }

    // Every control under the driving objects that a player can press now.
    std::vector<Placed> hud_controls() {
        std::vector<Placed> out;
        for (Control* control : world.find_objects_of_type<Control>()) {
            if (!control->is_interactable()) continue;
            for (const Object* p = &control->object(); p; p = p->parent()) {
                if (p != manager().GameplayData.get()) continue;
                out.push_back(placed(control->object()));
                break;
            }
        }
        return out;
    }
};

TEST_F(TestPanelOnTheDrivingScreen, FoldedAwayItCoversNoControlAndItsTabOpensIt) {
    for (Vec2 screen : {Vec2{1920, 1080}, Vec2{2400, 1080}, Vec2{2048, 1536}}) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y)));
        UiSystem::of(world).set_screen_size(screen);
        start_level(0);
        Object& panel = *world.find_including_inactive("Testingads");
        panel.set_active(true);  // as in a run with --ads-debug
        drive_off();
        ASSERT_TRUE(run_until([&] { return banners(world).size() == 2; }, 10));
        run_seconds(CustomGamePlayCanvas::kInstructionTime);

        Object& tab = *panel.find_descendant("ShowHide");
        Object& column = *panel.find_descendant("Buttons");
        EXPECT_FALSE(column.active_self()) << "the panel starts folded away";
        std::vector<Placed> covered = hud_controls();
        ASSERT_GE(covered.size(), 15u);
        for (const Placed& banner : banners(world)) covered.push_back(banner);
        for (const Placed& p : covered) {
            EXPECT_FALSE(overlap(placed(tab).rect, p.rect))
                << "the tab " << describe(placed(tab).rect) << " covers " << p.name << " "
                << describe(p.rect);
        }
        tab.get_component<Button>()->on_click.raise();
        EXPECT_TRUE(column.active_in_hierarchy());
        tab.get_component<Button>()->on_click.raise();
        EXPECT_FALSE(column.active_in_hierarchy());
    }
}

}  // namespace
}  // namespace tg::test
