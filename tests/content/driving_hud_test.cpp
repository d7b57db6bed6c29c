// The driving screen as a player sees it: the HUD and the on-screen controls keep clear of the
// banners and of each other on phones of several shapes and in every control scheme; the
// level's instruction is up when driving begins; the big start button goes once the engine
// runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/gameplay/gameplay_hud.h"
#include "content/screen_layout.h"
#include "content/shared/ui_builders.h"
#include "engine/install.h"
#include "engine/sdk/ad_placeholders.h"
#include "engine/sdk/ad_sdk_simulator.h"
#include "level/gameplay_hud.h"
#include "level/level_fixture.h"
#include "platform/ui.h"
#include "support/run_for.h"
#include "world/minimap.h"

namespace tg::test {
namespace {

// Puts a real level on a screen of a chosen shape and compares screen rectangles. Tests call
// drive_on first, since the other helpers read the HUD, map and banners through what the running
// level has set up.
class DrivingScreen : public LevelFixture {
  protected:
    // The simulator is dereferenced here, so it must already be in the world; the base fixture's
    // constructor runs before this body.
    DrivingScreen() {
        // The test banners, drawn where the window draws them.
        world.add_system<sdk::AdPlaceholders>(world, *world.system<sdk::AdSdkSimulator>());
    }

    // Level 0 on a screen of this size, driving, with its banners up.
    void drive_on(Vec2 screen) {
        UiSystem::of(world).set_screen_size(screen);
        start_level(0);
        drive_off();
        ASSERT_TRUE(run_until([&] { return banners().size() == 2; }, 10))
            << "the top and bottom banners show while driving";
    }

    std::vector<Placed> banners() const { return test::banners(world); }

    // Every control a player can press now on the driving screen.
    std::vector<Placed> controls() const {
        std::vector<Placed> out;
        for (Control* control : world.find_objects_of_type<Control>()) {
            // A control counts when it can be pressed and sits below the driving screen's root,
            // which leaves out buttons of other panels.
            if (!control->is_interactable() || !under_driving(control->object())) continue;
            out.push_back(
                {control->name(), control->object().get_component<RectTransform>()->screen_rect()});
        }
        return out;
    }

    // What must stay readable: the instruction, the big start button, the turn signs, the
    // warnings and the mirror view, shown or not.
    std::vector<Placed> important(const CustomGamePlayCanvas& hud) const {
        std::vector<Placed> out;
        auto add = [&](Object* o) {
            // An unset object is skipped, but the three images below are dereferenced directly and
            // so must be set.
            if (o) out.push_back({o->name(), o->get_component<RectTransform>()->screen_rect()});
        };
        add(hud.InstructionPanelObject.get());
        add(hud.startenginebtn.get());
        add(hud.WrongDirectionPanelObject.get());
        add(hud.RightBackCameraObject.get());
        add(&hud.LeftTurnDirectionImage->object());
        add(&hud.RightTurnDirectionImage->object());
        add(&hud.LowerJunction->object());
        return out;
    }

    // The map panel where it stands now.
    Placed minimap() const {
        const MiniMapController& map = *MiniMapController::instance;
        return {"MainMinimapObject", map.MainMinimapObject->screen_rect()};
    }

    bool under_driving(const Object& o) const {
        // The walk starts at the object itself, so the root counts as being under driving; past
        // the topmost parent it ends with false.
        for (const Object* p = &o; p; p = p->parent())
            if (p == manager().GameplayData.get()) return true;
        return false;
    }

    GameManager& manager() const { return *GameManager::instance; }

    // Makes three comparisons: the small map against the important items, the banners against
    // controls, important items and map together, and the controls against one another. The
    // rectangles are read afresh on each call, so call it again after anything moves or changes
    // the layout.
    void expect_clear_layout(const CustomGamePlayCanvas& hud, const std::string& when) {
        SCOPED_TRACE(when);
        const std::vector<Placed> pressable = controls();
        // Without a minimum, a hidden driving screen would give an empty list and the overlap
        // loops would pass without checking a control.
        EXPECT_GE(pressable.size(), 15u);
        std::vector<Placed> checked = pressable;
        for (const Placed& p : important(hud)) {
            checked.push_back(p);
            EXPECT_FALSE(overlap(p.rect, minimap().rect))
                << "the small map " << describe(minimap().rect) << " covers " << p.name << " "
                << describe(p.rect);
        }
        checked.push_back(minimap());
        for (const Placed& banner : banners()) {
            for (const Placed& p : checked)
                EXPECT_FALSE(overlap(p.rect, banner.rect))
                    << p.name << " " << describe(p.rect) << " lies under " << banner.name << " "
                    << describe(banner.rect);
        }
        for (std::size_t i = 0; i < pressable.size(); ++i) {
            // Starting at i + 1 visits each pair once and never compares a control with itself; 15
            // controls make 105 pairs.
            for (std::size_t j = i + 1; j < pressable.size(); ++j)
                EXPECT_FALSE(overlap(pressable[i].rect, pressable[j].rect))
                    << pressable[i].name << " " << describe(pressable[i].rect) << " overlaps "
                    << pressable[j].name << " " << describe(pressable[j].rect);
        }
    }
};

TEST_F(DrivingScreen, ControlsKeepClearOfTheBannersAndEachOtherInEverySchemeAndShape) {
    // The shapes are about 16:9, 20:9 and 4:3, so both a wide and a nearly square screen are
    // covered.
    for (Vec2 screen : {Vec2{1920, 1080}, Vec2{2400, 1080}, Vec2{2048, 1536}}) {
        const std::string shape =
            std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y));
        SCOPED_TRACE(shape);
        drive_on(screen);
        // Read the instance after drive_on, because the level is started again for each shape.
        CustomGamePlayCanvas& hud = *CustomGamePlayCanvas::instance;
        ASSERT_TRUE(hud.InstructionPanelObject->active_in_hierarchy())
            << "the instruction is up as driving begins";
        expect_clear_layout(hud, "with the instruction up");
        // Waiting out the instruction with the engine still off brings up the big start button, so
        // the checks below run with it showing.
        run_seconds(CustomGamePlayCanvas::kInstructionTime);
        ASSERT_TRUE(hud.startenginebtn->active_in_hierarchy());
        // These names only label failures. The press at the end of each pass moves to the next
        // scheme, so the list must follow the order in which the button cycles; the step lets the
        // change take effect before the next check.
        for (const char* scheme : {"steering wheel", "touch buttons", "tilt"}) {
            expect_clear_layout(hud, scheme);
            hud.ChangeControlButton->on_click.raise();
            world.step();
        }
    }
}

TEST_F(DrivingScreen, TheBigMapKeepsClearOfTheBannersAndShrinksBackInEveryShape) {
    for (Vec2 screen : {Vec2{1920, 1080}, Vec2{2400, 1080}, Vec2{2048, 1536}}) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y)));
        drive_on(screen);
        MiniMapController& map = *MiniMapController::instance;
        // Copied before the map opens, as the size to compare with now and the place to return to
        // after closing.
        const Rect small = minimap().rect;
        map.MiniMapButton->on_click.raise();
        run_seconds(1);
        const Placed big = minimap();
        // A small map 200 high, for example, must grow to more than 500.
        EXPECT_GT(big.rect.height, 2.5f * small.height);
        for (const Placed& banner : banners())
            EXPECT_FALSE(overlap(big.rect, banner.rect))
                << "the big map " << describe(big.rect) << " lies under " << banner.name << " "
                << describe(banner.rect);
        ASSERT_TRUE(map.CloseButton->object().active_in_hierarchy());
        const Rect close = map.CloseButton->object().get_component<RectTransform>()->screen_rect();
        EXPECT_TRUE(overlap(close, big.rect) && close.width >= 80) << "a close button on the map";
        map.CloseButton->on_click.raise();
        run_seconds(1);
        // Position and height may differ by up to half a unit from the values saved before
        // opening.
        EXPECT_NEAR(minimap().rect.x, small.x, 0.5f);
        EXPECT_NEAR(minimap().rect.height, small.height, 0.5f);
    }
}

// The HUD alone, with the instruction timing running from its build.
class StartButton : public ::testing::Test {
  protected:
    // The engine goes in before the HUD is built, and the build scope lasts to the end of the
    // constructor, so the canvas and the HUD are both made inside it.
    StartButton() {
        install_engine(world);
        World::BuildScope scope(world);
        Object& canvas = content::make_canvas(world, "Canvas");
        hud = &content::build_gameplay_hud(world,
                                           content::make_stretched(world, "GamePlayCanvas", canvas),
                                           std::make_shared<GamePlayDataHolder>());
    }

    void run_seconds(double s) { run_game_time(world, s); }
    // Reads the button's own flag, whatever the state of its parents.
    bool shown() const { return hud->startenginebtn->active_self(); }

    World world;
    CustomGamePlayCanvas* hud = nullptr;
};

TEST_F(StartButton, GoesOnceTheEngineRunsAndStaysAwayIfItRanBeforeTheInstructionEnded) {
    // The extra tenth of a second carries the clock past the instruction's end rather than just up
    // to it.
    run_seconds(CustomGamePlayCanvas::kInstructionTime + 0.1);
    ASSERT_TRUE(shown()) << "up when the instruction ends with the engine off";
    hud->enginebtnStart->on_click.raise();
    world.step();
    EXPECT_TRUE(hud->engineStart);
    EXPECT_FALSE(shown());
    hud->EngineButton->on_click.raise();  // engine off again: the small button is enough
    // Running on for a second shows that no later update brings the button back while the engine
    // is off.
    run_seconds(1);
    EXPECT_FALSE(shown());
}

TEST_F(StartButton, StaysAwayWhenTheEngineWasStartedDuringTheInstruction) {
    run_seconds(1);
    // The same button that stops a running engine in the test above starts it here, one second
    // into the instruction.
    hud->EngineButton->on_click.raise();
    run_seconds(CustomGamePlayCanvas::kInstructionTime);
    // Confirms the instruction has really ended, so the hidden start button below is not just
    // still waiting for it.
    EXPECT_FALSE(hud->InstructionPanelObject->active_self());
    EXPECT_FALSE(shown());
}

}  // namespace
}  // namespace tg::test
