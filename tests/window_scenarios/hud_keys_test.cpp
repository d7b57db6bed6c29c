// The keys that press the driving HUD's buttons: each key clicks its own button through the
// UI, once, and nothing while the button is hidden or covered.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/hud_keys.h"
#include "content/gameplay/gameplay_hud.h"
#include "content/shared/ui_builders.h"
#include "engine/install.h"
#include "level/gameplay_hud.h"
#include "platform/world.h"

namespace tg::app {
namespace {

class HudKeysTest : public ::testing::Test {
  protected:
    HudKeysTest() {
        install_engine(world);
        World::BuildScope scope(world);
        Object& canvas = content::make_canvas(world, "Canvas");
        hud_object = &content::make_stretched(world, "GamePlayCanvas", canvas);
        hud = &content::build_gameplay_hud(world, *hud_object,
                                           std::make_shared<GamePlayDataHolder>());
    }

    // Counts every click on every button of the HUD, by button name.
    void count_clicks() {
        for (Button* button : hud_object->get_components_in_children<Button>(true)) {
            std::string name = button->name();
            button->on_click.add([this, name] { ++clicks[name]; });
        }
    }

    // Presses the key and runs the frame that delivers the click.
    Button* press(const char* scancode) {
        Button* pressed = keys.press(scancode);
        world.step();
        return pressed;
    }

    World world;
    HudKeys keys{world};
    Object* hud_object = nullptr;
    CustomGamePlayCanvas* hud = nullptr;
    std::map<std::string, int> clicks;
};

TEST_F(HudKeysTest, EachKeyClicksItsOwnButtonOnce) {
    world.run_frames(150);  // the instruction has gone, the big start button is up
    count_clicks();
    const std::pair<const char*, const char*> cases[] = {
        {"E", "enginebtnStart"},
        {"1", "ForwardGearButton"},
        {"2", "NutralGearButton"},
        {"3", "ReverseGearButton"},
        {"H", "HornButton"},
        {"L", "HeadLightButton"},
        {"B", "BulbButton"},
        {"Z", "LeftIndicatorButton"},
        {"C", "RightIndicatorButton"},
        {"X", "HazzardButton"},
        {"R", "Wiper"},
        {"M", "SideMirrorButton"},
        {"V", "ChangeCameraButton"},
        {"Escape", "PauseButton"},  // last: the pause hides the HUD
    };
    for (const auto& [key, button] : cases) {
        clicks.clear();
        Button* pressed = press(key);
        ASSERT_NE(pressed, nullptr) << key;
        EXPECT_EQ(pressed->name(), button) << key;
        EXPECT_EQ(clicks, (std::map<std::string, int>{{button, 1}})) << key;
    }
    EXPECT_FALSE(hud_object->active_self());
    EXPECT_EQ(press("P"), nullptr) << "the pause button is hidden with the HUD";
}

TEST_F(HudKeysTest, TheEngineKeyPressesTheEngineButtonOnceTheStartButtonIsGone) {
    world.run_frames(150);
    hud->startenginebtn->set_active(false);
    count_clicks();
    Button* pressed = press("E");
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->name(), "EngineButton");
    EXPECT_TRUE(hud->engineStart);
    EXPECT_EQ(clicks, (std::map<std::string, int>{{"EngineButton", 1}}));
}

TEST_F(HudKeysTest, HiddenCoveredOrUnknownButtonsTakeNoPress) {
    world.run_frames(150);
    count_clicks();
    // A panel over the HUD: the key reaches neither the button nor the panel's own.
    Object& cover = content::make_canvas(world, "Cover", 10);
    Button& over = content::make_button(world, "CoverButton", cover, {0, 0}, {400, 200}, "");
    over.object().get_component<RectTransform>()->stretch();
    int cover_clicks = 0;
    over.on_click.add([&] { ++cover_clicks; });
    EXPECT_EQ(press("L"), nullptr);
    EXPECT_EQ(cover_clicks, 0);
    cover.set_active(false);
    hud->HornButton->object().set_active(false);
    EXPECT_EQ(press("H"), nullptr);
    hud->Wiper->set_interactable(false);
    EXPECT_EQ(press("R"), nullptr);
    EXPECT_EQ(press("F1"), nullptr);
    EXPECT_TRUE(clicks.empty());
    EXPECT_NE(press("L"), nullptr) << "uncovered again";
}

}  // namespace
}  // namespace tg::app
