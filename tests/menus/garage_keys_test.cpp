// Keys in the garage: the arrows browse the trucks, Enter selects the shown one (or presses
// the framed control), Escape goes back a panel at a time.
#include <gtest/gtest.h>

#include "app/menu_focus.h"
#include "menus/garage_fixture.h"
#include "menus/vehicle_selection.h"

namespace tg::test {
namespace {

class GarageKeys : public GarageFixture {
  protected:
    void SetUp() override {
        load_menu();
        open_garage();
        run_seconds(0.5);
    }
    bool key(const char* scancode) {
        const bool used = focus.key(scancode);
        world.step();
        focus.refresh();
        return used;
    }
    int shown() {
        return find("TruckSelection").get_component<VehicleSelectionController>()->TruckIndex;
    }

    app::MenuFocus focus{world};
};

TEST_F(GarageKeys, ArrowsBrowseEnterSelectsEscapeGoesBack) {
    EXPECT_TRUE(key("Right"));
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(key("Left"));
    EXPECT_TRUE(key("Left"));
    EXPECT_EQ(shown(), 5) << "wraps to the last truck";
    EXPECT_TRUE(key("Right"));
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(key("Return"));
    EXPECT_TRUE(UiManager::instance->ModeSelection->active_self());
    EXPECT_EQ(world.prefs().get_int("SelectedTruck"), 0);
    run_seconds(4);  // the interstitial's countdown
    // On the next panels the arrows move the frame again, and Escape steps back.
    EXPECT_TRUE(key("Escape"));
    EXPECT_TRUE(UiManager::instance->TruckSelection->active_self());
    EXPECT_TRUE(key("Escape"));
    EXPECT_TRUE(UiManager::instance->MainMenu->active_self());
}

TEST_F(GarageKeys, EnterOnALockedTruckDoesNothingUnlessAControlIsFramed) {
    key("Right");
    EXPECT_FALSE(key("Return")) << "no Select button on a locked truck";
    EXPECT_TRUE(UiManager::instance->TruckSelection->active_self());
    key("Tab");
    ASSERT_NE(focus.focused(), nullptr);
    EXPECT_TRUE(key("Return")) << "a framed control is pressed as anywhere else";
}

}  // namespace
}  // namespace tg::test
