// What is on screen: the banner backdrop only behind an ad that is really up, a second request
// that never destroys the ad on screen, one ad's end that does not end another's, and the
// destroy lines at quit.
#include "ads_fixture.h"
#include "engine/install.h"

namespace tg::test {
namespace {

// Asks for ads through the facade in a simulated world, steps time, and checks what the request
// leaves behind: the backdrop, banner 0, the app-open permission and the lines in the log. Time
// matters in these tests, because a request, a countdown and an ad's end fall on different frames,
// so each check belongs to a chosen moment. Most tests use the fixture's world after it has
// settled. The second-request test builds a world per case instead, so that one case's log lines
// and shown ads cannot satisfy another's checks.
class OnScreenTest : public AdsTest {
  protected:
    Object& backdrop() { return *facade->_LoadingAdStuff.BlackBackgroundImageForBanners.get(); }
    bool banner_visible(int index) {
        return manager->_bannerViews[index] && manager->_bannerViews[index]->visible();
    }
    // Both reports are made with no frame between them, so no simulated time passes in the
    // background. One frame then runs before the caller looks.
    void foreground() {
        sims.ads.report_app_state(AppState::Background);
        sims.ads.report_app_state(AppState::Foreground);
        world.step();
    }
    // Every trace of a full-screen ad is gone and the next one may come.
    void expect_idle_again() {
        EXPECT_FALSE(manager->full_screen_ad_on_screen());
        EXPECT_FALSE(backdrop().active_self());
        EXPECT_TRUE(manager->CanShowAppOpen);
        // Holds only in a test that has shown banner 0 beforehand, since an empty banner slot
        // reads as not visible.
        EXPECT_TRUE(banner_visible(0)) << "the banner hidden for the ad is back";
    }
};

TEST_F(OnScreenTest, AnAdThatCannotBeShownLeavesTheBackdropOff) {
    struct Case {
        const char* request;
        AdFormat format;
        // A plain function pointer, so the lambdas in the table capture nothing and get the facade
        // and the failure callback as arguments.
        void (*ask)(AdsController&, AdCallback failed);
    };
    const Case cases[] = {
        {"rewarded", AdFormat::Rewarded,
         [](AdsController& f, AdCallback failed) { f.ShowRewardedAd_Admob(0, {}, failed); }},
        {"rewarded interstitial", AdFormat::RewardedInterstitial,
         [](AdsController& f, AdCallback failed) {
             f.ShowRewardedInterstitialAd_Admob(0, {}, failed);
         }},
        {"rewarded loading flow", AdFormat::Rewarded,
         [](AdsController& f, AdCallback failed) {
             f.ShowRewardedAd_Loading_Admob(0, {}, failed);
         }},
    };
    build_and_settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Staged once per case and for that case's format, after the ad has loaded, so it is an ad
        // already held that refuses to show.
        sims.ads.inject({sdk::FaultKind::CanShowFalse, c.format, 0});
        int failures = 0;
        c.ask(*facade, [&] { ++failures; });
        // Long enough for the loading flow, which may report its failure only after its countdown.
        // Counting exactly one also catches a failure reported twice.
        run_seconds(4);
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(backdrop().active_self());
        EXPECT_FALSE(manager->full_screen_ad_on_screen());
        // The first and third cases both use the rewarded ad in slot 0, so the third needs the ad
        // that replaces the one the first case used up.
        run_seconds(4);  // the replacement loads
    }
    EXPECT_FALSE(backdrop().get_component<Image>()->raycast_target())
        << "the backdrop never takes presses meant for the game";
}

TEST_F(OnScreenTest, ASecondRequestWhileAnAdIsUpLeavesThatAdAlone) {
    using Ask = void (*)(AdsController&, AdCallback failed);
    const Ask interstitial = [](AdsController& f, AdCallback) { f.ShowInterstitialAd_Admob(0); };
    const Ask interstitial_flow = [](AdsController& f, AdCallback) {
        f.ShowInterstitialAd_Loading_Admob(0);
    };
    const Ask rewarded = [](AdsController& f, AdCallback failed) {
        f.ShowRewardedAd_Admob(0, {}, failed);
    };
    struct Case {
        const char* name;
        Ask first;
        Ask second;
        AdFormat shown;
        const char* first_closed;
        // How often the second request's failure callback must run. The interstitial requests take
        // no callback and ignore the argument, so their cases expect 0.
        int failures;
    };
    const Case cases[] = {
        {"interstitial twice", interstitial, interstitial, AdFormat::Interstitial,
         "Interstitial ad 0 full screen content Closed.", 0},
        {"two loading flows a second apart", interstitial_flow, interstitial_flow,
         AdFormat::Interstitial, "Interstitial ad 0 full screen content Closed.", 0},
        {"rewarded during rewarded", rewarded, rewarded, AdFormat::Rewarded,
         "Rewarded ad full screen content Closed.", 1},
        {"rewarded during interstitial", interstitial, rewarded, AdFormat::Interstitial,
         "Interstitial ad 0 full screen content Closed.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory and world of its own keep each case's log and list of shown ads apart from
        // the others.
        ScratchDir case_dir;
        World case_world;
        case_world.log().set_output_enabled(false);
        auto case_sims = install_engine(case_world, setup_in(case_dir.path()));
        content::build_ads_root(case_world, test_ads_config());
        case_world.run_frames(12 * kFps);
        auto* m = case_world.find_object_of_type<AdmobManager>();
        auto* f = case_world.find_object_of_type<AdsController>();
        m->Show_BannerAd(0);
        case_world.run_frames(kFps);
        int failures = 0;
        // The first request gets an empty callback, so whatever is counted in failures comes from
        // the second request.
        c.first(*f, {});
        case_world.run_frames(kFps);
        c.second(*f, [&] { ++failures; });
        case_world.run_frames(kFps * 4);
        EXPECT_EQ(failures, c.failures);
        // Five seconds have passed since the first request, so this run ends ad_duration plus five
        // seconds after it. That leaves room for an ad that came up only after a countdown.
        case_world.run_frames(static_cast<int>(case_sims.ads.settings().ad_duration * kFps));
        EXPECT_TRUE(case_world.log().contains(c.first_closed)) << "the first ad's close is heard";
        EXPECT_FALSE(m->full_screen_ad_on_screen());
        EXPECT_TRUE(m->CanShowAppOpen);
        EXPECT_TRUE(m->_bannerViews[0]->visible());
        // Exactly one entry: a second ad shown at any time, even after the first had closed, would
        // fail here.
        EXPECT_EQ(case_sims.ads.shown(), std::vector<AdFormat>{c.shown});
    }
}

TEST_F(OnScreenTest, AnAppOpenAdUpDuringACountdownStaysTrackedUntilItCloses) {
    build_and_settle();
    // Shown first so that there is a banner to hide under the ad and to bring back afterwards.
    manager->Show_BannerAd(0);
    run_seconds(1);
    facade->ShowInterstitialAd_Loading_Admob(0);
    run_seconds(1);
    foreground();  // back from the background during the countdown
    run_seconds(1);
    ASSERT_EQ(sims.ads.on_screen()->format, AdFormat::AppOpen);
    // Four seconds after the flow began. The app-open ad came up after about one of them, so the
    // flow reaches its end with another ad on screen.
    run_seconds(2);  // the countdown ends while the app-open ad is up
    EXPECT_FALSE(facade->countdown_running());
    EXPECT_TRUE(manager->full_screen_ad_on_screen());
    EXPECT_TRUE(manager->on_screen(AdFormat::AppOpen, 0));
    EXPECT_FALSE(banner_visible(0)) << "the banners stay hidden under the app-open ad";
    EXPECT_TRUE(backdrop().active_self());
    EXPECT_FALSE(manager->CanShowAppOpen);
    run_seconds(sims.ads.settings().ad_duration);
    expect_idle_again();
    EXPECT_TRUE(manager->holds_interstitial(0)) << "the refused interstitial is kept";
}

TEST_F(OnScreenTest, QuittingDestroysTheHeldAdsThroughTheirDestroyOperations) {
    build_and_settle();
    // Both ads must be held before the quit, otherwise the destroy lines expected below would have
    // nothing to be about.
    ASSERT_TRUE(manager->holds_rewarded_interstitial(0));
    ASSERT_TRUE(manager->holds_app_open(0));
    world.destroy(*world.find("PluginManager"));
    // The log is read a frame later, so work that the destruction leaves for the end of a frame is
    // included.
    world.step();
    EXPECT_TRUE(logged("Destroying rewardedInterstitial Ad at"));
    EXPECT_TRUE(logged("DestroyAppOpenAd CAlled."));
    EXPECT_TRUE(logged("Destroying app open ad."));
    EXPECT_TRUE(logged("OnApplicationQuit"));
}

}  // namespace
}  // namespace tg::test
