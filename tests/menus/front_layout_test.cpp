// The menu scene's screens as a player sees them in a window of each common shape (16:9, 20:9,
// 4:3): every card, button, picture and text stays on screen and clear of the two banners, no
// two buttons overlap, and every one-line text fits its box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "content/screen_layout.h"
#include "content/startup/startup_scene.h"
#include "engine/install.h"
#include "engine/sdk/ad_placeholders.h"
#include "engine/sdk/ad_sdk_simulator.h"
#include "level/ui_manager.h"
#include "platform/world.h"

namespace tg::test {
namespace {

// Allows half a unit on each side so that rounding does not fail a layout: on a 1280 wide screen a
// right edge at 1280.4 passes and one at 1280.6 does not.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x_max() <= outer.x_max() + 0.5f && inner.y_max() <= outer.y_max() + 0.5f;
}

// Gathers every picture and text below `o`, parents before their children; `o` itself is not
// added. A hidden child ends the walk for its whole branch, while a shown one without picture or
// text is still searched.
void collect_shown(const Object& o, std::vector<Placed>& out) {
    for (std::size_t i = 0; i < o.child_count(); ++i) {
        const Object& child = o.child(i);
        if (!child.active_in_hierarchy()) continue;
        if (child.get_component<Image>() || child.get_component<Text>())
            out.push_back(placed(child));
        collect_shown(child, out);
    }
}

class MenuOnScreen : public ::testing::Test {
  protected:
    void open_menu(Vec2 screen) {
        screen_ = screen;
        world.log().set_output_enabled(false);
        sdk::SdkSetup setup;
        // Has to be set before install_engine, which takes the setup, so that the simulated ads
        // know the width of this window.
        setup.settings.ads.screen_width = static_cast<int>(screen.x);
        install_engine(world, setup);
        // Must follow install_engine, since the placeholders are handed the ad simulator that
        // exists only from then on.
        world.add_system<sdk::AdPlaceholders>(world, *world.system<sdk::AdSdkSimulator>());
        UiSystem::of(world).set_screen_size(screen);
        content::register_scenes(world);
        for (const char* key : {"PrivacyPolicy", "ProfilePanel", "AvatarPanel", "CountryPanel"})
            world.prefs().set_int(key, 1);
        {
            World::BuildScope scope(world);
            content::build_persistent_objects(world);
        }
        world.load_scene_now(content::kMenuScene);
        // The banners take some frames to appear. The loop stops once both are up and gives up
        // after 600 steps, so a missing banner fails the check below instead of hanging.
        for (int i = 0; i < 600 && banners(world).size() < 2; ++i) world.step();
        ASSERT_EQ(banners(world).size(), 2u) << "the menu shows the top and bottom banners";
    }

    // Shows one panel, measures it and hides it again. The caller must have hidden the other
    // panels first. The step after switching it on gives the panel a frame before its rectangles
    // are read.
    void expect_clear(Object& panel) {
        SCOPED_TRACE(panel.name());
        panel.set_active(true);
        world.step();
        std::vector<Placed> shown;
        collect_shown(panel, shown);
        ASSERT_FALSE(shown.empty());
        const Rect screen{0, 0, screen_.x, screen_.y};
        const std::vector<Placed> up = banners(world);
        for (const Placed& p : shown) {
            EXPECT_TRUE(inside(p.rect, screen))
                << p.name << " " << describe(p.rect) << " is off screen";
            for (const Placed& banner : up)
                EXPECT_FALSE(overlap(p.rect, banner.rect))
                    << p.name << " " << describe(p.rect) << " lies under " << banner.name;
        }
        for (Text* text : panel.get_components_in_children<Text>()) {
            // Wrapped texts are left out, because their unbroken width may exceed the box while
            // the lines still fit.
            if (!text->object().active_in_hierarchy() || text->word_wrap()) continue;
            EXPECT_LE(text->preferred_width(), text->rect_transform().rect().width + 0.5f)
                << "\"" << text->text() << "\" runs out of " << text->name();
        }
        std::vector<Placed> buttons;
        for (const Button* b : panel.get_components_in_children<Button>())
            if (b->object().active_in_hierarchy()) buttons.push_back(placed(b->object()));
        // Starting at i + 1 compares each pair once and never a button with itself: three buttons
        // make three checks.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(buttons[i].rect, buttons[j].rect))
                    << buttons[i].name << " overlaps " << buttons[j].name;
        panel.set_active(false);
        world.step();
    }

    World world;
    Vec2 screen_;
};

class MenuShapes : public MenuOnScreen, public ::testing::WithParamInterface<Vec2> {};

TEST_P(MenuShapes, EveryScreenKeepsClearOfTheBanners) {
    open_menu(GetParam());
    UiManager& ui = *UiManager::instance;
    // All the panels are hidden in a loop of their own before any is measured. Hiding and
    // measuring in one pass would leave later panels, such as the main menu, showing during the
    // earlier checks.
    for (Ref<Object>* panel :
         {&ui.PrivacyPolicyPanel, &ui.PlayerProfile, &ui.AvatarSelection, &ui.CountrySelection,
          &ui.GameExit, &ui.RateUs, &ui.SettingsPanel, &ui.MainMenu}) {
        ASSERT_TRUE(*panel);
        (*panel)->set_active(false);
    }
    for (Ref<Object>* panel :
         {&ui.PrivacyPolicyPanel, &ui.PlayerProfile, &ui.AvatarSelection, &ui.CountrySelection,
          &ui.GameExit, &ui.RateUs, &ui.SettingsPanel, &ui.MainMenu})
        expect_clear(**panel);
    // Found by name, including while switched off, because this test has no UiManager field for
    // it.
    Object* controls = world.find_including_inactive("ControlsPanel");
    ASSERT_NE(controls, nullptr);
    expect_clear(*controls);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuShapes,
                         ::testing::Values(Vec2{1280, 720}, Vec2{1600, 720}, Vec2{960, 720}),
                         [](const ::testing::TestParamInfo<Vec2>& info) {
                             // Builds the test's name from its size, such as "1280x720".
                             // GoogleTest accepts only letters, digits and underscores there, so
                             // the parts are joined with an "x".
                             return std::to_string(int(info.param.x)) + "x" +
                                    std::to_string(int(info.param.y));
                         });

}  // namespace
}  // namespace tg::test
