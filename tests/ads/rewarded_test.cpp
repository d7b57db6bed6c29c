// Rewarded requests: the failure callback when nothing is loaded, the reward at most once and
// only when earned, the rewarded-interstitial fallback, and callbacks whose owner is gone.
#include "ads_fixture.h"

namespace tg::test {
namespace {

// Two counters, raised by the callbacks handed to a rewarded request, tell the tests how that
// request ended. One reward and no failure means the ad paid out, one failure and no reward means
// it was refused, and zero for both means the ad was left early, its owner was gone or the request
// was only logged. Requests mostly go through the facade. Simulated time then runs on after the
// expected result, so that a late or repeated callback would show in the counts.
struct Outcome {
    int rewards = 0;
    int failures = 0;
};

// A screen that asks for a rewarded ad and can be closed before the ad pays out.
class RewardScreen : public Component {
  public:
    explicit RewardScreen(Outcome& outcome) : outcome_(outcome) {}
    void GiveReward() { ++outcome_.rewards; }
    void NoRewardedAdAvailable() { ++outcome_.failures; }

  private:
    // Refers to the counters in the fixture, so they can still be read after the screen has been
    // destroyed.
    Outcome& outcome_;
};

class RewardedTest : public AdsTest {
  protected:
    Outcome outcome;
    AdCallback reward() {
        return [this] { ++outcome.rewards; };
    }
    AdCallback failure() {
        return [this] { ++outcome.failures; };
    }
};

TEST_F(RewardedTest, NothingLoadedRunsTheFailureBeforeReturningAndRequestsBothKinds) {
    sims.ads.settings().fill_rate = 0;  // nothing ever loads
    build_and_settle();
    const auto rewarded_before = sims.ads.load_requests(AdFormat::Rewarded).size();
    const auto ri_before = sims.ads.load_requests(AdFormat::RewardedInterstitial).size();

    // Stays -1 if the failure never runs, which no list size can equal.
    int loads_when_failed = -1;
    facade->ShowRewardedAd_Admob(0, reward(), [&] {
        ++outcome.failures;
        // Read inside the callback to fix the order: the count must still be the old one here and
        // one higher once the call has returned.
        loads_when_failed = static_cast<int>(sims.ads.load_requests(AdFormat::Rewarded).size());
    });

    EXPECT_EQ(outcome.failures, 1) << "the failure runs inside the call";
    EXPECT_EQ(loads_when_failed, static_cast<int>(rewarded_before)) << "before the loads";
    EXPECT_EQ(sims.ads.load_requests(AdFormat::Rewarded).size(), rewarded_before + 1);
    EXPECT_EQ(sims.ads.load_requests(AdFormat::RewardedInterstitial).size(), ri_before + 1);
    // Nothing may follow the immediate failure: no reward and no second failure from the loads
    // that were just requested.
    run_seconds(10);
    EXPECT_EQ(outcome.rewards, 0);
    EXPECT_EQ(outcome.failures, 1);
}

TEST_F(RewardedTest, TheRewardRunsOnceWhenEarnedAndTheFailureNever) {
    build_and_settle();
    ASSERT_TRUE(manager->holds_rewarded(0));
    facade->ShowRewardedAd_Admob(0, reward(), failure());
    // The two runs enclose the reward moment, stopping half a second before it and then half a
    // second after it.
    run_seconds(sims.ads.settings().reward_moment - 0.5);
    EXPECT_EQ(outcome.rewards, 0) << "not before the reward moment";
    run_seconds(1);
    EXPECT_EQ(outcome.rewards, 1);
    // Takes the ad past its end and gives the next one time to load, while the reward count must
    // stay at 1.
    run_seconds(10);
    EXPECT_EQ(outcome.rewards, 1);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(shown(), std::vector<AdFormat>{AdFormat::Rewarded});
    EXPECT_TRUE(manager->holds_rewarded(0)) << "closing loads the next rewarded ad";
}

TEST_F(RewardedTest, LeavingBeforeTheRewardRunsNeither) {
    build_and_settle();
    facade->ShowRewardedAd_Admob(0, reward(), failure());
    run_seconds(1);
    // Closes the ad one second in, before the reward is earned. This is not a failure to show, so
    // the failure callback stays silent too.
    sims.ads.close_on_screen_ad();
    run_seconds(10);
    EXPECT_EQ(outcome.rewards, 0);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(logged("Rewarded ad full screen content Closed."));
}

TEST_F(RewardedTest, WithoutARewardedAdTheLoadedRewardedInterstitialIsShown) {
    build_and_settle();
    manager->DestroyRewardedAd(0);
    // Cleared by hand so that finding it true after the request can only mean that the request
    // started a new load.
    manager->isLoadingRewardedAd[0] = false;
    ASSERT_TRUE(manager->holds_rewarded_interstitial(0));

    facade->ShowRewardedAd_Admob(0, reward(), failure());
    EXPECT_TRUE(manager->isLoadingRewardedAd[0]) << "a rewarded ad is requested for next time";
    run_seconds(10);
    EXPECT_EQ(shown(), std::vector<AdFormat>{AdFormat::RewardedInterstitial});
    EXPECT_EQ(outcome.rewards, 1);
    EXPECT_EQ(outcome.failures, 0);
}

TEST_F(RewardedTest, AHeldAdThatCanNoLongerBeShownFailsAndIsReplaced) {
    build_and_settle();
    sims.ads.inject({sdk::FaultKind::CanShowFalse, AdFormat::Rewarded, 0});
    facade->ShowRewardedAd_Admob(0, reward(), failure());
    // Checked before any frame has run, so the failure must come from inside the call. The two
    // seconds below are for the replacement.
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_TRUE(logged("Rewarded ad at index 0 is not ready yet so Loading it"));
    run_seconds(2);
    EXPECT_TRUE(manager->holds_rewarded(0));
    EXPECT_TRUE(shown().empty());
}

TEST_F(RewardedTest, CallbacksOfADestroyedOwnerAreDropped) {
    build_and_settle();
    Object& screen_object = world.create_object("TruckSelection");
    auto& screen = screen_object.add_component<RewardScreen>(outcome);
    // These callbacks name their owner and a member function instead of being lambdas, which ties
    // them to the component's life. Once it is destroyed, neither may run.
    facade->ShowRewardedAd_Admob(0, {&screen, &RewardScreen::GiveReward},
                                 {&screen, &RewardScreen::NoRewardedAdAvailable});
    run_seconds(1);
    world.destroy(screen_object);  // the player left the screen while the ad plays
    // The ad plays on past its reward moment with no owner left, and the counters must not move.
    run_seconds(10);
    EXPECT_EQ(outcome.rewards, 0);
    EXPECT_EQ(outcome.failures, 0);
}

TEST_F(RewardedTest, AllNetworksWithNothingLoaded) {
    sims.ads.settings().fill_rate = 0;
    build_and_settle();
    facade->ShowRewardedAd_All(0, reward());
    EXPECT_EQ(count_logged("No Rewarded Ad Available"), 1);
    EXPECT_EQ(outcome.failures, 0) << "the two-argument form only logs";
    // Both forms log the line, so the total rises from 1 to 2, but only this one has a failure
    // callback to run.
    facade->ShowRewardedAd_All(0, reward(), failure());
    EXPECT_EQ(count_logged("No Rewarded Ad Available"), 2);
    EXPECT_EQ(outcome.failures, 1);
}

TEST_F(RewardedTest, NoRewardedUnitsLogsAndRunsNeitherCallback) {
    auto config = test_ads_config();
    // Having no rewarded unit at all differs from having nothing loaded: it is logged, and the
    // failure callback does not run.
    config.rewarded.clear();
    build_and_settle(config);
    facade->ShowRewardedAd_Admob(0, reward(), failure());
    EXPECT_TRUE(logged("_RewardedAdUnit is Null"));
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(outcome.rewards, 0);
}

TEST_F(RewardedTest, LowMemoryRefusesWithoutACallbackAtTheManager) {
    auto config = test_ads_config();
    config.StopShowingAdsOnLowEndDevices = true;
    config.minRamSize_GB = 4;
    // 2048 MB is 2 GB, below the limit of 4, and it must be in place before the build.
    world.device().override_system_memory_mb(2048);
    build_and_settle(config);
    ASSERT_TRUE(manager->lowRam);
    // Asked directly, the manager only logs its refusal. A caller that needs the failure callback
    // has to go through the facade, as the second request below does.
    manager->ShowRewardedAd(0, reward(), failure());
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(logged("LowRAM so returning without destroy banner"));
    facade->ShowRewardedAd_Admob(0, reward(), failure());
    EXPECT_EQ(outcome.failures, 1) << "nothing is ever loaded, so the façade reports failure";
}

}  // namespace
}  // namespace tg::test
