// The garage's panels as a player sees them on phones of several shapes: every card, button,
// caption and number on screen and clear of the banners, fixed texts inside their boxes, and
// no two buttons on top of each other. The level row runs past the screen's edge on purpose
// (a swipe brings the rest in), so it is only held clear of the banners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/screen_layout.h"
#include "engine/sdk/ad_placeholders.h"
#include "engine/sdk/ad_sdk_simulator.h"
#include "menus/garage_fixture.h"

namespace tg::test {
namespace {

bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x_max() <= outer.x_max() + 0.5f && inner.y_max() <= outer.y_max() + 0.5f;
}

// Climbs from the object itself up to its root, so both the "RelatedLevel[0]" strip and everything
// nested in it count as part of the row.
bool in_level_row(const Object& o) {
    for (const Object* p = &o; p; p = p->parent()) {
        if (p->name().starts_with("RelatedLevel")) return true;
    }
    return false;
}

class GarageLayout : public GarageFixture {
  protected:
    GarageLayout() {
        // The base constructor has already run install_engine by now, so the ad simulator exists
        // to be handed over.
        world.add_system<sdk::AdPlaceholders>(world, *world.system<sdk::AdSdkSimulator>());
    }

    // Runs once per shape in the same world. The screen size is set before the menu is loaded
    // again, so the scene starts with the new shape.
    void start_on(Vec2 screen) {
        screen_ = screen;
        UiSystem::of(world).set_screen_size(screen);
        load_menu();
        // The limit is counted from the current time, so each shape gets its own ten seconds. The
        // wait ends as soon as both banners are up.
        const double end = world.time().real_time() + 10;
        while (test::banners(world).size() < 2 && world.time().real_time() < end) world.step();
        ASSERT_EQ(test::banners(world).size(), 2u) << "the menus show both banners";
    }

    static void collect_shown(const Object& o, std::vector<const Object*>& out) {
        for (std::size_t i = 0; i < o.child_count(); ++i) {
            const Object& child = o.child(i);
            if (!child.active_in_hierarchy()) continue;
            const Image* image = child.get_component<Image>();
            // A fully transparent picture is not something the player sees, so it is not measured;
            // a text counts in any case. The children of an unseen object are still searched.
            const bool seen = (image && image->alpha() > 0) || child.get_component<Text>();
            if (seen) out.push_back(&child);
            collect_shown(child, out);
        }
    }

    void expect_clear(Object& panel) {
        SCOPED_TRACE(panel.name());
        // The panel must already be showing: this check does not switch it on or off, so it can be
        // repeated on the same panel after a click has changed it.
        ASSERT_TRUE(panel.active_in_hierarchy());
        std::vector<const Object*> shown;
        collect_shown(panel, shown);
        ASSERT_FALSE(shown.empty());
        const Rect screen{0, 0, screen_.x, screen_.y};
        const std::vector<Placed> up = test::banners(world);
        for (Text* text : panel.get_components_in_children<Text>()) {
            if (!text->object().active_in_hierarchy() || text->word_wrap()) continue;
            EXPECT_LE(text->preferred_width(), text->rect_transform().rect().width + 0.5f)
                << "\"" << text->text() << "\" runs out of " << text->name();
        }
        for (const Object* o : shown) {
            const Placed p = placed(*o);
            // Three cases follow. Ordinary objects must be on screen and clear of the banners,
            // objects inside the level row only clear of the banners, and the row's own strip is
            // held to neither.
            if (!in_level_row(*o)) {
                EXPECT_TRUE(inside(p.rect, screen)) << p.name << " " << describe(p.rect);
            }
            if (o->name().starts_with("RelatedLevel")) continue;  // the see-through swipe strip
            for (const Placed& banner : up) {
                EXPECT_FALSE(overlap(p.rect, banner.rect))
                    << p.name << " " << describe(p.rect) << " lies under " << banner.name;
            }
        }
        std::vector<Placed> buttons;
        for (const Button* b : panel.get_components_in_children<Button>())
            if (b->object().active_in_hierarchy()) buttons.push_back(placed(b->object()));
        // Includes level buttons beyond the screen's edge, so the whole row has to be free of
        // overlaps and not just the part in view.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(overlap(buttons[i].rect, buttons[j].rect))
                    << buttons[i].name << " " << describe(buttons[i].rect) << " overlaps "
                    << buttons[j].name << " " << describe(buttons[j].rect);
    }

    // Hides all five panels first, the wanted one included, and then shows that one, so it is
    // alone whatever was open before. The step gives it a frame before it is measured.
    void show_only(const Ref<Object>& panel) {
        UiManager& ui = *UiManager::instance;
        for (const Ref<Object>* p : {&ui.MainMenu, &ui.TruckSelection, &ui.ModeSelection,
                                     &ui.WeatherSelection, &ui.LevelSelectionParent})
            (*p)->set_active(false);
        panel->set_active(true);
        world.step();
    }

    Vec2 screen_;
};

TEST_F(GarageLayout, EverySelectionPanelKeepsClearOfTheBannersOnEveryShape) {
    // The three sizes have the shapes 16:9, 20:9 and 4:3, the last one at 2048 / 1536 = 1.33.
    for (Vec2 shape : {Vec2{1920, 1080}, Vec2{2400, 1080}, Vec2{2048, 1536}}) {
        SCOPED_TRACE(std::to_string(int(shape.x)) + " x " + std::to_string(int(shape.y)));
        start_on(shape);
        UiManager& ui = *UiManager::instance;
        show_only(ui.TruckSelection);
        expect_clear(*ui.TruckSelection);
        // A locked truck shows Buy and Try instead of Select.
        find("NextTruckButton").get_component<Button>()->on_click.raise();
        world.step();
        expect_clear(*ui.TruckSelection);
        // The level panel comes last on purpose for the steps below: it is still open when the
        // loop ends, so its row can be used without another show_only.
        for (const Ref<Object>* panel :
             {&ui.ModeSelection, &ui.WeatherSelection, &ui.LevelSelectionParent}) {
            show_only(*panel);
            expect_clear(**panel);
        }
        // A locked level's notice over Play.
        Object& row = find("RelatedLevel[0]");
        // Raising the handler works wherever the row has placed this button, even past the edge of
        // a narrow screen where a tap could not reach it.
        row.find_descendant("LevelButtons[3]")->get_component<Button>()->on_click.raise();
        world.step();
        expect_clear(*ui.LevelSelectionParent);
    }
}

}  // namespace
}  // namespace tg::test
