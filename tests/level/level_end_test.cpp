// The end of a level: the finish point's records, the results panel, the pause panel, the
// level-failed path and the hand-over to the end cutscene.
#include "level/level_end.h"

#include <algorithm>

#include "content/data/levels.h"
#include "driving_aids_fixture.h"
#include "level/autopilot.h"
#include "level/cutscenes.h"
#include "level_fixture.h"
#include "platform/script_hooks.h"
#include "platform/tween.h"

namespace tg::test {
namespace {

// ---- the finish point on its own -----------------------------------------------------------

class FinishPoint : public DrivingAids {
  protected:
    // The template is activated by hand and one step is run, so the finish point is already
    // working before a test puts anything on it.
    FinishPoint() {
        finish = &world.instantiate(*content::finish_point_template());
        finish->set_active(true);
        world.step();
    }
    Object* finish = nullptr;
};

TEST_F(FinishPoint, RecordsOnceWhateverTheStayAndOnlyWithTheTrailerAttached) {
    struct Case {
        const char* what;
        int level_before, total_before, score_before;
        const char* unlocked;
        int level_after, total_after, score_after;
    };
    // Each completion adds 500 coins and a 250 bonus, so the total goes 0, 750, 1500 and the score
    // 100, 850, 1600. The second case starts from the first one's results and replays level 0 with
    // the counter at 1, so "Mode0Level2" is unlocked rather than "Mode0Level1".
    const Case cases[] = {
        {"first completion", 0, 0, 100, "Mode0Level1", 1, 750, 850},
        {"a replay unlocks after the shared counter", 1, 750, 850, "Mode0Level2", 2, 1500, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs& p = world.prefs();
        p.set_int("Mode", 0);
        p.set_int("SelectedLevel", 0);
        p.set_int("Level", c.level_before);
        p.set_int("LevelTotal", c.total_before);
        p.set_int("Score", c.score_before);
        // The finish switched itself off at the end of the previous case and has to be turned on
        // again for this one.
        finish->set_active(true);
        StaticEventsHolder::IsTrailerAttached = false;
        // Placed on the finish while the trailer is still missing. The truck does not move when
        // the flag changes later, so the finish has to notice the trailer during the stay and not
        // only on entry.
        Object& truck = probe("Truck", LevelFinishHandler::kPlayerTruckLayer, {0, 1, 0});
        Object& car = probe("Car", 0, {1, 1, 1});
        run_seconds(1);
        EXPECT_EQ(p.get_int("Level"), c.level_before) << "without the trailer nothing counts";
        StaticEventsHolder::IsTrailerAttached = true;
        world.destroy(car);
        run_seconds(1);
        // The counter goes up by one although the truck has been standing there for many frames.
        EXPECT_EQ(p.get_int("Level"), c.level_after);
        EXPECT_EQ(p.get_int(c.unlocked), 1);
        EXPECT_EQ(p.get_int("Mode0CompletedLevel0"), 1);
        EXPECT_EQ(p.get_int("LevelCoins"), 500);
        EXPECT_EQ(p.get_int("LevelBonus"), 250);
        EXPECT_EQ(p.get_int("LevelTotal"), c.total_after);
        EXPECT_EQ(p.get_int("Score"), c.score_after);
        EXPECT_EQ(p.get_int("Time"), 3);
        EXPECT_TRUE(truck.get_component<Rigidbody>()->is_kinematic());
        run_seconds(4);  // staying on: still once; the finish switches itself off after 2 s
        EXPECT_EQ(p.get_int("Level"), c.level_after);
        EXPECT_FALSE(finish->active_self());
        // Removed, with a step for the world to take note, so that the next case begins with an
        // empty finish and its own truck.
        world.destroy(truck);
        world.step();
    }
}

TEST_F(FinishPoint, OtherLayersChangeNothing) {
    // Set on purpose, so that the layer is the only thing left that can keep these objects from
    // finishing the level.
    StaticEventsHolder::IsTrailerAttached = true;
    probe("Car", 0, {0, 1, 0});
    probe("Barrier", 11, {1, 1, 0});
    run_seconds(3);
    // Checks for the missing key, not for a zero: an unfinished level must not write the counter
    // at all.
    EXPECT_FALSE(world.prefs().has_key("Level"));
    EXPECT_TRUE(finish->active_self());
}

// ---- panels of the gameplay scene ----------------------------------------------------------

class Panels : public LevelFixture {
  protected:
    void SetUp() override {
        start_level(0);
        world.step();
    }
    // Takes a pointer to a UiManager member and reads it from the current instance at each call,
    // so the panel comes from the scene now loaded. Neither the instance nor the panel may be
    // null.
    Object& panel(Ref<Object> UiManager::*field) { return *((*UiManager::instance).*field); }
    template <typename T>
    T& on(Ref<Object> UiManager::*field) {
        return *panel(field).get_component<T>();
    }
    std::string text(const Ref<Text>& t) { return t->text(); }
};

TEST_F(Panels, ResultsCountUpTwoRealSecondsAfterTheFirstFrameWithTimeFrozen) {
    Prefs& p = world.prefs();
    // Written before the panel is switched on, since it takes its numbers from the prefs. The
    // total is the stored LevelTotal of 2250 and not the sum 500 + 250 of this level.
    p.set_int("LevelCoins", 500);
    p.set_int("LevelBonus", 250);
    p.set_int("Time", 3);
    p.set_int("LevelTotal", 2250);
    Object& results = panel(&UiManager::CompletePanel);
    auto& complete = *results.get_component<GameCompletePanel>();
    results.set_active(true);
    EXPECT_EQ(world.time().time_scale(), 0);
    world.step();  // the panel's first frame
    // Opening the panel sets the time scale to 0, so game time stands still and the waits have to
    // use real seconds. Counted from the first frame, the samples are at 0.45 s, 1.85 s and 2.05
    // s: still zero, not yet complete, complete.
    run_real_seconds(0.45);
    EXPECT_EQ(text(complete.TotalReward), "0");
    run_real_seconds(1.4);
    EXPECT_NE(text(complete.TotalReward), "2,250");
    run_real_seconds(0.2);
    EXPECT_EQ(text(complete.LevelCoins), "500");
    EXPECT_EQ(text(complete.LevelBonus), "250");
    EXPECT_EQ(text(complete.LevelTime), "3");
    EXPECT_EQ(text(complete.TotalReward), "2,250");
    EXPECT_EQ(world.time().time_scale(), 0);
    // The count-up has to run while time is frozen, but the shared tween default must not be left
    // changed for other tweens.
    EXPECT_FALSE(Tweens::of(world).default_ignore_time_scale());
}

TEST_F(Panels, NextStepsTheLevelAndWrapsAfterIndexFour) {
    Object& results = panel(&UiManager::CompletePanel);
    auto& complete = *results.get_component<GameCompletePanel>();
    // The wrap from 4 to 0 is followed by 0 to 1, which shows that stepping goes on normally after
    // it.
    for (auto [from, to] : {std::pair{3, 4}, std::pair{4, 0}, std::pair{0, 1}}) {
        SCOPED_TRACE(from);
        world.prefs().set_int("SelectedLevel", from);
        results.set_active(true);
        world.step();
        complete.NextButton->on_click.raise();
        EXPECT_EQ(world.prefs().get_int("SelectedLevel"), to);
        EXPECT_EQ(world.time().time_scale(), 1);
        EXPECT_FALSE(results.active_self());
        EXPECT_TRUE(panel(&UiManager::LoadingPanel).active_self());
        EXPECT_EQ(loading_panel_controller()->state, LoadingPanelController::State::GamePlay);
        // Switched off again so that the next round's check proves that its own press opened the
        // loading panel.
        panel(&UiManager::LoadingPanel).set_active(false);
    }
}

TEST_F(Panels, PauseOpenedManyTimesRunsEachButtonOnceAndResumeGivesTheHudBack) {
    Object& pause = panel(&UiManager::PausePanel);
    auto& handler = *pause.get_component<GamePauseHandler>();
    // Four rounds here and the opening below make five. If each opening added handlers without the
    // earlier ones going away, every button would hold five instead of one.
    for (int i = 0; i < 4; ++i) {
        pause.set_active(true);
        EXPECT_EQ(world.time().time_scale(), 0);
        pause.set_active(false);
    }
    pause.set_active(true);
    for (Button* b :
         {handler.HomeButton.get(), handler.RetryButton.get(), handler.ResumeButton.get()}) {
        EXPECT_EQ(b->on_click.handler_count(), 1u) << b->object().name();
    }
    // The pause panel was opened directly and not through the HUD's pause button, so the HUD is
    // hidden by hand; otherwise its return on resume would prove nothing.
    panel(&UiManager::GamePlayCanvas).set_active(false);
    handler.ResumeButton->on_click.raise();
    EXPECT_EQ(world.time().time_scale(), 1);
    EXPECT_FALSE(pause.active_self());
    EXPECT_TRUE(panel(&UiManager::GamePlayCanvas).active_self());

    pause.set_active(true);
    handler.HomeButton->on_click.raise();
    EXPECT_EQ(loading_panel_controller()->state, LoadingPanelController::State::MainMenu);
    EXPECT_TRUE(panel(&UiManager::LoadingPanel).active_self());
    EXPECT_EQ(world.time().time_scale(), 1);
}

// ---- the level-failed path and the end cutscene --------------------------------------------

class LevelEnd : public LevelFixture {
  protected:
    // Counts over all the ads shown so far, so the second touch has to bring the result to 2.
    int interstitials_shown() {
        auto shown = ScriptHooks::of(world).shown_ads();
        return static_cast<int>(std::count(shown.begin(), shown.end(), "interstitial"));
    }
};

TEST_F(LevelEnd, FailObjectTouchedTwiceRequestsTwoInterstitialsAndThePanelStays) {
    start_level(0);
    drive_off();
    run_real_seconds(8);  // the first ads have loaded
    Object& fail = *world.find("failobj");
    Object& spawn = *manager().truckPos[0];
    // An empty result means that the truck was moved; a value would be a failure, and the checks
    // below would then test nothing.
    ASSERT_FALSE(teleport_player(world, fail).has_value());
    run_seconds(0.1);
    EXPECT_TRUE(manager().levelfailObj->active_self());
    run_real_seconds(9);  // countdown and ad
    EXPECT_EQ(interstitials_shown(), 1);
    EXPECT_EQ(world.time().time_scale(), 1) << "failing does not freeze the game";
    // The truck has to leave the fail object before it can touch it again; the short run in
    // between lets the world see it away from there.
    ASSERT_FALSE(teleport_player(world, spawn).has_value());
    run_seconds(0.1);
    ASSERT_FALSE(teleport_player(world, fail).has_value());
    run_seconds(0.1);
    run_real_seconds(9);
    EXPECT_EQ(interstitials_shown(), 2);
    EXPECT_TRUE(manager().levelfailObj->active_self());
    EXPECT_FALSE(world.prefs().has_key("Level")) << "nothing is stored";
}

TEST_F(LevelEnd, FinishStartsTheEndCutsceneTwoSecondsLaterAndOnlyLevelZeroHidesItsTruck) {
    // Level 2 stands for the levels that keep their truck visible in the ending, against level 0,
    // which hides truck and trailer.
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        start_level(level);
        drive_off();
        // The flag and the finish point are set by hand, which takes the place of driving to the
        // trailer and attaching it.
        StaticEventsHolder::IsTrailerAttached = true;
        Object& finish = *manager().FinishPoint;
        finish.set_active(true);
        ASSERT_FALSE(teleport_player(world, finish).has_value());
        // The stored level is the sign that the finish has recorded the truck, and from there the
        // two seconds count. This works only if the key starts at 0, so it is reset at the end of
        // each round.
        ASSERT_TRUE(run_until([&] { return world.prefs().get_int("Level") > 0; }, 2));
        Object& ending = *manager().EndCutScenes[static_cast<std::size_t>(level)];
        run_seconds(1.9);
        EXPECT_FALSE(ending.active_self());
        run_seconds(0.2);
        EXPECT_TRUE(ending.active_self());
        EXPECT_FALSE(manager().driving_camera_object()->active_self());
        EXPECT_EQ(manager().SelectedPlayerTruck->active_self(), level != 0);
        EXPECT_EQ(manager().SelectedPlayerTrailer->active_self(), level != 0);
        run_seconds(0.1);
        EXPECT_FALSE(manager().GameplayData->active_self());
        // Read now, because the handler is gone once the results are up. Taking the wait from its
        // own Delay keeps the test valid when a cutscene's length changes.
        const float delay = ending.get_component_in_children<EndCutSceneHandler>()->Delay;
        run_seconds(delay - 0.2);
        EXPECT_FALSE(UiManager::instance->CompletePanel->active_self());
        run_seconds(0.3);
        EXPECT_TRUE(UiManager::instance->CompletePanel->active_self());
        // Two more frames let the clean-up after the cutscene happen: the handler must be gone
        // while the ending object stays active.
        world.step();
        world.step();
        EXPECT_TRUE(ending.active_self()) << "the last shot stays behind the results";
        EXPECT_EQ(ending.get_component_in_children<EndCutSceneHandler>(), nullptr);
        world.prefs().set_int("Level", 0);
    }
}

}  // namespace
}  // namespace tg::test
