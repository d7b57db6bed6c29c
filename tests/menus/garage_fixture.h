/*
 * Sets up a world with the engine and scenes registered, and leaves loading the menu to the test,
 * so a derived fixture can add systems or set the screen size first. load_menu has to come before
 * open_garage, which needs the UiManager the scene brings. After that, tests find objects by name,
 * raise button handlers and let game time pass.
 */
#pragma once
// The menu scene as the game builds it, entered on the main menu, with a way into the garage.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "content/startup/startup_scene.h"
#include "engine/install.h"
#include "level/ui_manager.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {

class GarageFixture : public ::testing::Test {
  protected:
    GarageFixture() {
        install_engine(world);
        content::register_scenes(world);
        world.log().set_output_enabled(false);
        for (const char* key : {"PrivacyPolicy", "ProfilePanel", "AvatarPanel", "CountryPanel"})
            world.prefs().set_int(key, key == std::string_view("PrivacyPolicy") ? 1 : 0);
    }

    void load_menu() {
        {
            World::BuildScope scope(world);
            content::build_persistent_objects(world);
        }
        world.load_scene_now(content::kMenuScene);
        world.step();
    }

    void open_garage() {
        UiManager& manager = *UiManager::instance;
        manager.MainMenu->set_active(false);
        manager.TruckSelection->set_active(true);
        world.step();
    }

    Object& find(std::string_view name) {
        Object* o = world.find_including_inactive(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    // Raises the handler directly, with no pointer or screen position involved, so it also works
    // for a button that is hidden or off screen. No frame is stepped afterwards.
    void click(std::string_view name) { find(name).get_component<Button>()->on_click.raise(); }

    void run_seconds(double s) { run_game_time(world, s); }

    World world;
};

}  // namespace tg::test
