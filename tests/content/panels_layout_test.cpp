// The panels over the gameplay scene as a player sees them: each card, its buttons, captions and
// numbers stay on screen and clear of the banners on phones of several shapes, and no two of
// its buttons overlap.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "content/screen_layout.h"
#include "engine/sdk/ad_placeholders.h"
#include "engine/sdk/ad_sdk_simulator.h"
#include "level/cutscenes.h"
#include "level/level_fixture.h"
#include "menus/alert_dialog.h"
#include "platform/ui.h"

namespace tg::test {
namespace {

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x_max() <= outer.x_max() &&
           inner.y_max() <= outer.y_max();
}

class PanelsOnScreen : public LevelFixture {
  protected:
    PanelsOnScreen() {
        // The test banners, drawn where the window draws them.
        world.add_system<sdk::AdPlaceholders>(world, *world.system<sdk::AdSdkSimulator>());
    }

    void start_on(Vec2 screen, int level) {
        screen_ = screen;
        UiSystem::of(world).set_screen_size(screen);
        start_level(level);
    }

    void wait_for_banners() {
        ASSERT_TRUE(run_until([&] { return banners().size() == 2; }, 10))
            << "the top and bottom banners show in the level";
    }

    std::vector<Placed> banners() const { return test::banners(world); }

    // What the panel shows on top of its full-screen backdrop: every widget under it that is
    // drawn now (the backdrop itself left out unless the panel is a card of its own).
    static void collect_shown(const Object& o, std::vector<Placed>& out) {
        for (std::size_t i = 0; i < o.child_count(); ++i) {
            const Object& child = o.child(i);
            if (!child.active_in_hierarchy()) continue;
            if (child.get_component<Image>() || child.get_component<Text>())
                out.push_back(placed(child));
            collect_shown(child, out);
        }
    }

    void expect_clear(const Object& panel, bool panel_is_card = false) {
        SCOPED_TRACE(panel.name());
        ASSERT_TRUE(panel.active_in_hierarchy());
        std::vector<Placed> shown;
        if (panel_is_card) shown.push_back(placed(panel));
        collect_shown(panel, shown);
        ASSERT_FALSE(shown.empty());
        const Rect screen{0, 0, screen_.x, screen_.y};
        const std::vector<Placed> up = banners();
        ASSERT_EQ(up.size(), 2u) << "both banners are up while the panel shows";
        for (Text* text : panel.get_components_in_children<Text>()) {
            // A wrapping text grows downwards instead; the banner checks cover it.
            if (!text->object().active_in_hierarchy() || text->word_wrap()) continue;
            EXPECT_LE(text->preferred_width(), text->rect_transform().rect().width + 0.5f)
                << "\"" << text->text() << "\" runs out of " << text->name();
        }
        for (const Placed& p : shown) {
            EXPECT_TRUE(inside(p.rect, screen))
                << p.name << " " << describe(p.rect) << " is off screen";
            for (const Placed& banner : up)
                EXPECT_FALSE(overlap(p.rect, banner.rect))
                    << p.name << " " << describe(p.rect) << " lies under " << banner.name << " "
                    << describe(banner.rect);
        }
        std::vector<Placed> buttons;
        for (const Button* b : panel.get_components_in_children<Button>())
            if (b->object().active_in_hierarchy()) buttons.push_back(placed(b->object()));
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(buttons[i].rect, buttons[j].rect))
                    << buttons[i].name << " overlaps " << buttons[j].name;
    }

    // Shows the panel, checks it, and puts it away again.
    void check_shown(Object& panel, bool panel_is_card = false,
                     const std::function<void()>& show = nullptr) {
        if (show) {
            show();
        } else {
            panel.set_active(true);
        }
        world.step();
        expect_clear(panel, panel_is_card);
        panel.set_active(false);
        world.time().set_time_scale(1);
        world.step();
    }

    Vec2 screen_;
};

const Vec2 kShapes[] = {{1920, 1080}, {2400, 1080}, {2048, 1536}};

std::string shape_of(Vec2 screen) {
    return std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y));
}

TEST_F(PanelsOnScreen, EveryPanelKeepsClearOfTheBannersOnEveryShape) {
    for (Vec2 screen : kShapes) {
        SCOPED_TRACE(shape_of(screen));
        start_on(screen, 0);
        drive_off();
        wait_for_banners();
        UiManager& ui = *UiManager::instance;
        check_shown(*ui.PausePanel);
        check_shown(*ui.CompletePanel);
        check_shown(*manager().levelfailObj);
        check_shown(*ui.RewardedAdNotAvailableBar, true);
        AlertMessage& alert = *AlertMessage::Instance;
        check_shown(*alert.alertPanel, false, [&] {
            alert.ShowAlert_YesNo("Leave the level?",
                                  "Your progress in this level will be lost if you leave it now, "
                                  "and the truck goes back to the garage.",
                                  nullptr, nullptr);
        });
        check_shown(*AdsController::Instance->_LoadingAdStuff._Timer_Panel, true);
        // Last: it leads on to a fresh load of the scene.
        check_shown(*ui.LoadingPanel);
    }
}

TEST_F(PanelsOnScreen, TheSkipButtonKeepsClearOfTheBanners) {
    for (Vec2 screen : kShapes) {
        SCOPED_TRACE(shape_of(screen));
        start_on(screen, 0);
        auto* cutscene = manager().StartCutScenes[0]->get_component<StartCutSceneHandler>();
        ASSERT_TRUE(cutscene && cutscene->SkipButton);
        Object& skip = cutscene->SkipButton->object();
        ASSERT_TRUE(run_until([&] { return skip.active_in_hierarchy(); }, 5))
            << "the first level's cutscene offers a skip";
        wait_for_banners();
        expect_clear(skip, true);
    }
}

}  // namespace
}  // namespace tg::test
