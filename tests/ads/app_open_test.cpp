// App-open ads: debounce, expiry by the local clock, the gate shared with the other
// full-screen formats, and the start-up show in the first scene only.
#include "ads_fixture.h"
#include "engine/install.h"

namespace tg::test {
namespace {

using namespace std::chrono_literals;

class AppOpenTest : public AdsTest {
  protected:
    // The step gives the manager one frame to react, so callers can check the log straight
    // afterwards.
    void foreground() {
        sims.ads.report_app_state(AppState::Background);
        sims.ads.report_app_state(AppState::Foreground);
        world.step();
    }
    int app_open_loads() {
        return static_cast<int>(sims.ads.load_requests(AdFormat::AppOpen).size());
    }
};

TEST_F(AppOpenTest, ComingBackToTheForegroundShowsTheHeldAd) {
    build_and_settle();
    ASSERT_TRUE(manager->holds_app_open(0));
    foreground();
    EXPECT_TRUE(logged("Showing AppOpen Ad."));
    EXPECT_TRUE(logged("App State changed to : Foreground"));
    run_seconds(1);
    EXPECT_EQ(shown(), std::vector<AdFormat>{AdFormat::AppOpen});
    // The first part lets the ad run its length; the extra second covers the close and the load of
    // its successor.
    run_seconds(sims.ads.settings().ad_duration + 1);
    EXPECT_TRUE(manager->holds_app_open(0)) << "the next one loads after the close";
    EXPECT_TRUE(manager->CanShowAppOpen);
}

// Three returns to the foreground, each stopped or let through by a different rule. The first
// meets the closed gate, the second comes a second later and is debounced, and the third comes
// after the interstitial has closed and shows the ad.
TEST_F(AppOpenTest, NothingWhileAnotherFullScreenAdIsUpAndAttemptsWithinTwoSecondsAreDebounced) {
    build_and_settle();
    facade->ShowInterstitialAd_Admob(0);
    EXPECT_FALSE(manager->CanShowAppOpen);
    foreground();
    EXPECT_TRUE(logged("CanShowAppOpen = false so returning"));
    run_seconds(1);
    foreground();
    // The attempt refused by the gate still started the debounce window, which is why this one is
    // caught.
    EXPECT_EQ(count_logged("AppOpenAd call debounced"), 1);
    run_seconds(sims.ads.settings().ad_duration);  // the interstitial closes
    foreground();
    // Still one, so the third attempt was let through on its own merit rather than debounced.
    EXPECT_EQ(count_logged("AppOpenAd call debounced"), 1);
    EXPECT_TRUE(logged("Showing AppOpen Ad."));
    run_seconds(1);
    EXPECT_EQ(shown(), (std::vector<AdFormat>{AdFormat::Interstitial, AdFormat::AppOpen}));
}

TEST_F(AppOpenTest, AHeldAdExpiresFourHoursAfterItLoaded) {
    struct Case {
        std::chrono::seconds age;
        bool shown;
    };
    // The two ages lie one second either side of the limit. Each gets a world of its own, because
    // a case moves the clock and uses up or replaces the held ad.
    for (const Case c : {Case{4h - 1s, true}, Case{4h + 1s, false}}) {
        ScratchDir case_dir;
        World case_world;
        case_world.log().set_output_enabled(false);
        auto s = install_engine(case_world, setup_in(case_dir.path()));
        content::build_ads_root(case_world, test_ads_config());
        // 360 frames, the same twelve seconds that build_and_settle allows.
        case_world.run_frames(12 * kFps);
        auto* m = case_world.find_object_of_type<AdmobManager>();
        ASSERT_TRUE(m->holds_app_open(0));
        const auto loads = s.ads.load_requests(AdFormat::AppOpen).size();

        // The load time is worked back from the expiry, so the age is exact however long start-up
        // took. Setting the clock replaces four hours of frames, which would be 432,000 at 30 a
        // second.
        const auto loaded_at = m->_expireTime - m->TIMEOUT;
        s.clock.set_now(loaded_at + c.age);
        s.ads.report_app_state(AppState::Foreground);
        case_world.run_frames(kFps);
        EXPECT_EQ(case_world.log().contains("Showing AppOpen Ad."), c.shown) << c.age.count();
        EXPECT_EQ(case_world.log().contains("DateTime.Now > _expireTime"), !c.shown);
        if (!c.shown) {
            // Exactly one new load, and nothing shown: the replacement is kept for a later return,
            // not put on screen when it arrives.
            EXPECT_EQ(s.ads.load_requests(AdFormat::AppOpen).size(), loads + 1)
                << "the expired ad is replaced";
            EXPECT_TRUE(s.ads.shown().empty());
        }
    }
}

// The ad is slowed by five seconds so that the scene can change while it is on its way. The scene
// is left at two seconds, nothing may be on screen at five, and by seven the ad has arrived and is
// shown only if the first scene is still active.
TEST_F(AppOpenTest, StartUpShowOnlyWhileTheFirstSceneIsActive) {
    for (bool leave_first_scene : {false, true}) {
        ScratchDir case_dir;
        World w;
        w.log().set_output_enabled(false);
        auto s = install_engine(w, setup_in(case_dir.path()));
        w.scenes().add(0, "Splash", [](World&) {});
        w.scenes().add(1, "MainMenu", [](World&) {});
        w.load_scene_now(0);
        auto config = test_ads_config();
        config.CanShowAppOpenAtStartup = true;
        // Injected before the root is built, so that the first app-open load already meets the
        // delay.
        s.ads.inject({sdk::FaultKind::SlowLoad, AdFormat::AppOpen, 5.0});
        content::build_ads_root(w, config);
        w.run_frames(2 * kFps);
        if (leave_first_scene) w.scenes().load(1);
        w.run_frames(3 * kFps);
        EXPECT_TRUE(s.ads.shown().empty()) << "the ad has not arrived yet";
        w.run_frames(2 * kFps);
        const bool shown = !s.ads.shown().empty();
        EXPECT_EQ(shown, !leave_first_scene) << "left the first scene: " << leave_first_scene;
        // The flag is used up in both runs, so an ad skipped because the scene changed does not
        // get a second start-up chance.
        EXPECT_FALSE(w.find_object_of_type<AdmobManager>()->CanShowAppOpenAtStartup);
    }
}

// The start-up flag is on here as well, which shows that the closed gate outranks it: not even a
// load is requested.
TEST_F(AppOpenTest, WithTheGateClosedInTheSceneNoAppOpenAdIsEverLoaded) {
    auto config = test_ads_config();
    config.CanShowAppOpen = false;
    config.CanShowAppOpenAtStartup = true;
    build_and_settle(config);
    foreground();
    run_seconds(5);
    EXPECT_EQ(app_open_loads(), 0);
    EXPECT_TRUE(logged("CanShowAppOpen =false"));
    EXPECT_TRUE(shown().empty());
}

// The failure is injected after the ad has loaded, so it strikes the show itself. The ad is lost
// and the gate opens again, but unlike after a normal close no new load follows, hence the
// comparison with the earlier count.
TEST_F(AppOpenTest, AFailureToShowFreesTheGateWithoutALoad) {
    build_and_settle();
    const int loads = app_open_loads();
    sims.ads.inject({sdk::FaultKind::ShowFailure, AdFormat::AppOpen, 0});
    foreground();
    run_seconds(1);
    EXPECT_TRUE(logged("App open ad failed to open full screen content with error"));
    EXPECT_TRUE(manager->CanShowAppOpen);
    EXPECT_FALSE(manager->isShowingAppopen);
    EXPECT_FALSE(manager->holds_app_open(0));
    EXPECT_EQ(app_open_loads(), loads);
}

}  // namespace
}  // namespace tg::test
