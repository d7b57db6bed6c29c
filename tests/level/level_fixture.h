#pragma once
// The gameplay scene as the game builds it: every system the executable installs, the
// persistent objects of the start-up scene, then build index 2 with the given selections.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "content/gameplay/gameplay_scene.h"
#include "content/scenes.h"
#include "content/startup/startup_scene.h"
#include "core/static_events.h"
#include "engine/install.h"
#include "level/game_manager.h"
#include "level/ui_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {

class LevelFixture : public ::testing::Test {
  protected:
    LevelFixture() {
        install_engine(world);
        content::register_scenes(world);
        world.log().set_output_enabled(false);
        StaticEventsHolder::IsTrailerAttached = false;
    }

    // Builds the gameplay scene for this level and truck (other selections as stored).
    void start_level(int level, int truck = 0) {
        world.prefs().set_int("SelectedLevel", level);
        world.prefs().set_int("SelectedTruck", truck);
        load_gameplay();
    }
    // Builds the gameplay scene with the selections as stored, as a fresh level: the start-up
    // scene's surviving objects the first time, no trailer attached yet.
    void load_gameplay() {
        if (!persistent_built_) {
            World::BuildScope scope(world);
            content::build_persistent_objects(world);
            persistent_built_ = true;
        }
        StaticEventsHolder::IsTrailerAttached = false;
        world.time().set_time_scale(1);
        world.load_scene_now(content::kGameplayScene);
    }

    GameManager& manager() { return *GameManager::instance; }

    void run_seconds(double s) { run_game_time(world, s); }
    void run_real_seconds(double s) { run_real_time(world, s); }
    // Frames until the condition holds; false after `limit` seconds of real time.
    template <typename F>
    bool run_until(F&& condition, double limit) {
        const double end = world.time().real_time() + limit;
        while (!condition()) {
            if (world.time().real_time() > end) return false;
            world.step();
        }
        return true;
    }

    // Until the start cutscene has handed over to driving.
    void drive_off() {
        ASSERT_TRUE(run_until(
            [&] {
                return manager().GameplayData->active_in_hierarchy() &&
                       manager().SelectedPlayerTruck &&
                       manager().SelectedPlayerTruck->active_in_hierarchy();
            },
            20));
        run_seconds(0.1);
    }

    int lines(std::string_view text) const {
        int n = 0;
        for (const LogLine& line : const_cast<World&>(world).log().history()) {
            if (line.text == text) ++n;
        }
        return n;
    }

    World world;
    bool persistent_built_ = false;
};

}  // namespace tg::test
