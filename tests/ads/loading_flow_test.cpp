// The loading flows: the countdown panel in real seconds, the time scale around it, the
// shortcut when the ad is loaded, the bar view and the hand-over when nothing arrives.
#include "ads_fixture.h"

namespace tg::test {
namespace {

// One text the countdown showed, with the real time and time scale of the frame in which it first
// appeared.
struct Reading {
    std::string text;
    double at;
    float time_scale;
};

class LoadingFlowTest : public AdsTest {
  protected:
    // Both accessors dereference without a check, so the root has to be built first.
    Text& display() { return *facade->_LoadingAdStuff._CountdownDisplay.get(); }
    Object& panel() { return *facade->_LoadingAdStuff._Timer_Panel.get(); }

    // The countdown texts as they change, frame by frame, for `seconds`.
    std::vector<Reading> watch(double seconds) {
        // The first reading is taken before any step, so a text set by the call just made is
        // included.
        std::vector<Reading> readings{
            {display().text(), world.time().real_time(), world.time().time_scale()}};
        // Rounded to whole frames: 4 seconds are 120 steps, 1.5 are 45.
        for (int i = 0; i < std::lround(seconds * kFps); ++i) {
            world.step();
            if (display().text() != readings.back().text) {
                readings.push_back(
                    {display().text(), world.time().real_time(), world.time().time_scale()});
            }
        }
        return readings;
    }
};

TEST_F(LoadingFlowTest, DefaultCountdownReadsThreeTwoOneOneRealSecondApartAtTimeScaleZero) {
    build_and_settle();
    ASSERT_TRUE(manager->holds_interstitial(0));
    const double t0 = world.time().real_time();
    facade->ShowInterstitialAd_Loading_Admob(0);
    EXPECT_TRUE(panel().active_self());
    EXPECT_EQ(world.time().time_scale(), 0.0f);

    // One second longer than the countdown, so that a text after "0" would show up as a fifth
    // reading.
    auto readings = watch(4);
    ASSERT_EQ(readings.size(), 4u);
    const char* expected[] = {"3", "2", "1", "0"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(readings[i].text, expected[i]);
        // The readings fall at 0, 1, 2 and 3 seconds after the call. They are measured in real
        // time because scaled time stands still at scale zero.
        EXPECT_NEAR(readings[i].at - t0, static_cast<double>(i), 1e-6);
        if (i < 3) {
            EXPECT_EQ(readings[i].time_scale, 0.0f) << "frozen during " << expected[i];
        }
    }
    // The scale is back to normal in the very frame that shows "0".
    EXPECT_EQ(readings[3].time_scale, 1.0f);
    EXPECT_FALSE(panel().active_self());
    EXPECT_EQ(shown(), std::vector<AdFormat>{AdFormat::Interstitial});
}

// One row of the table below: the scale before the call, whether the flow pauses, and the scale
// expected once the countdown is over.
struct ScaleCase {
    const char* name;
    float start_scale;
    bool pause_time_scale;
    float end_scale;
    void (*start)(AdsController&, bool pause);
};

// A pausing AdMob flow started at zero ends at zero, so a game that was already frozen stays
// frozen. The other rows end at one: without pausing, from half speed, which is not restored, and
// in the all-network flows even from zero.
TEST_F(LoadingFlowTest, TimeScaleAfterTheFlow) {
    const ScaleCase cases[] = {
        {"interstitial from a frozen panel", 0, true, 0,
         [](AdsController& f, bool p) {
             f.ShowInterstitialAd_Loading_Admob_Custom(0, false, false, true, p);
         }},
        {"interstitial from a frozen panel without pausing", 0, false, 1,
         [](AdsController& f, bool p) {
             f.ShowInterstitialAd_Loading_Admob_Custom(0, false, false, true, p);
         }},
        {"interstitial at half speed", 0.5f, true, 1,
         [](AdsController& f, bool p) {
             f.ShowInterstitialAd_Loading_Admob_Custom(0, false, false, true, p);
         }},
        {"rewarded from a frozen panel", 0, true, 0,
         [](AdsController& f, bool p) {
             f.ShowRewardedAd_Loading_Admob_Custom(0, false, false, true, p, nullptr);
         }},
        {"rewarded interstitial from a frozen panel", 0, true, 0,
         [](AdsController& f, bool p) {
             f.ShowRewardedInterstitialAd_Loading_Admob_Custom(0, false, false, true, p, nullptr);
         }},
        {"all-network interstitial from a frozen panel", 0, true, 1,
         [](AdsController& f, bool p) {
             f.ShowInterstitialAd_Loading_All_Custom(0, false, false, true, p);
         }},
        {"all-network rewarded from a frozen panel", 0, true, 1,
         [](AdsController& f, bool p) {
             f.ShowRewardedAd_Loading_All_Custom(0, false, false, true, p, nullptr);
         }},
    };
    build_and_settle();
    for (const auto& c : cases) {
        world.time().set_time_scale(c.start_scale);
        c.start(*facade, c.pause_time_scale);
        // Checked before any frame: the call itself sets the scale, to zero when pausing and to
        // one otherwise, even from a frozen start.
        EXPECT_EQ(world.time().time_scale(), c.pause_time_scale ? 0.0f : 1.0f) << c.name;
        run_seconds(3.5);
        EXPECT_FALSE(facade->countdown_running()) << c.name;
        EXPECT_EQ(world.time().time_scale(), c.end_scale) << c.name;
        // Takes the ad off the screen and leaves three seconds for a new load, so the next row
        // starts with an ad ready.
        sims.ads.close_on_screen_ad();
        run_seconds(3);
    }
}

// The third argument asks for the shortcut. No frame runs between the call and the checks, so the
// ad has to be up and the panel gone by the time the call returns.
TEST_F(LoadingFlowTest, ShowWhenLoadedWithTheAdLoadedShowsItWithinTheCall) {
    build_and_settle();
    facade->ShowInterstitialAd_Loading_Admob_Custom(0, false, true, true, true);
    EXPECT_FALSE(panel().active_self());
    EXPECT_FALSE(facade->_LoadingAdStuff._FullScreenBackGround->active_self());
    EXPECT_EQ(display().text(), "0");
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    ASSERT_TRUE(sims.ads.on_screen());
    EXPECT_EQ(sims.ads.on_screen()->format, AdFormat::Interstitial);
}

TEST_F(LoadingFlowTest, NothingArrivesTheFlowHandsOverAfterExactlyTheCountdown) {
    // Set before the build so that the first loads come back empty too.
    sims.ads.settings().fill_rate = 0;
    build_and_settle();
    facade->ShowInterstitialAd_Loading_Admob(0);
    EXPECT_TRUE(logged("RequestAndLoadInterstitialAd in loading"));
    // Three seconds are 90 frames: after 89 the countdown must still run, and the 90th must end
    // it.
    world.run_frames(3 * kFps - 1);
    EXPECT_TRUE(facade->countdown_running());
    world.run_frames(1);
    EXPECT_FALSE(facade->countdown_running());
    EXPECT_TRUE(logged("Interstitial ad at index 0 is not ready yet so Loading it"));
    run_seconds(6);
    EXPECT_TRUE(shown().empty());
}

TEST_F(LoadingFlowTest, TheBarKeepsFillingForTheWholeCountdownThenDropsToZero) {
    build_and_settle();
    // The second argument chooses the bar over the digits. An ad is already held and the third
    // argument is true, yet unlike in the digit view the flow still runs its countdown.
    facade->ShowInterstitialAd_Loading_Admob_Custom(0, true, true, true, true);
    EXPECT_TRUE(facade->_LoadingAdStuff.LoadingType_Bar->active_self());
    EXPECT_FALSE(facade->_LoadingAdStuff.LoadingType_Integer->active_self());
    Slider& bar = *facade->_LoadingAdStuff.Loading_Bar.get();
    run_seconds(1.5);
    // Halfway through the bar only has to be clearly between empty and full; the exact fill curve
    // is left open.
    EXPECT_GT(bar.value(), 0.2f);
    EXPECT_LT(bar.value(), 1.0f);
    // Brings the total to 3.1 seconds, just past the end of the countdown.
    run_seconds(1.6);
    EXPECT_EQ(bar.value(), 0.0f);
}

TEST_F(LoadingFlowTest, TheBannerBackdropFollowsTheFullScreenAd) {
    build_and_settle();
    Object& backdrop = *facade->_LoadingAdStuff.BlackBackgroundImageForBanners.get();
    facade->ShowInterstitialAd_Admob(0);
    EXPECT_TRUE(backdrop.active_self());
    EXPECT_TRUE(logged("HideActiveBanners_All CALLED"));
    run_seconds(sims.ads.settings().ad_duration + 0.5);
    EXPECT_FALSE(backdrop.active_self());
    EXPECT_TRUE(logged("ShowActiveBanners_All CALLED"));
}

TEST_F(LoadingFlowTest, AnEmptyPriorityListHasNoNetwork) {
    auto config = test_ads_config();
    // AdMob itself stays active in the configuration, so the empty list alone leaves the call
    // without a network.
    config.adPriority.clear();
    build_and_settle(config);
    facade->ShowInterstitialAd_All(0);
    EXPECT_TRUE(logged("No Ad Network is available"));
    run_seconds(1);
    EXPECT_TRUE(shown().empty());
}

TEST_F(LoadingFlowTest, ASceneLoadRightAfterTheCallDoesNotStopTheFlow) {
    world.scenes().add(0, "Splash", [](World&) {});
    world.scenes().add(1, "MainMenu", [](World&) {});
    build_and_settle();
    facade->ShowInterstitialAd_Loading_Admob(0);
    // Requested before the countdown has had a single frame, so the flow has to outlive the scene
    // it was started in. The 3.5 seconds that follow cover the whole countdown.
    world.scenes().load(1);
    run_seconds(3.5);
    EXPECT_EQ(shown(), std::vector<AdFormat>{AdFormat::Interstitial});
}

}  // namespace
}  // namespace tg::test
