// A reward button waits for a showable rewarded ad in slot 0, testing every RecheckTime real
// seconds; the test panel's label tells whether test mode is on.
#include "ads/reward_gating.h"
#include "ads_fixture.h"

namespace tg::test {
namespace {

// Builds a button that carries a RewardReadyCheck and watches it follow the rewarded ad in slot 0.
// Whether an ad is there is arranged through the fill rate, the device memory or by destroying the
// held ad. The button is then inspected at once or after a measured wait, together with its
// children, which are hidden while it waits. The last test measures the delay of the panel's label
// in the same way.
class RewardGatingTest : public AdsTest {
  protected:
    // A "watch ad" button with an icon and a caption under it.
    Button& make_reward_button(bool with_children, bool active = true) {
        World::BuildScope scope(world);
        Object& button_object = world.create_object("WatchAdButton");
        button_object.set_active(active);
        button_object.add_component<Image>();
        Button& button = button_object.add_component<Button>();
        if (with_children) {
            Object& icon = world.create_object("Icon", &button_object);
            world.create_object("Caption", &icon);
        }
        // Added last, when the button and its children are already in place.
        button_object.add_component<RewardReadyCheck>();
        return button;
    }
};

TEST_F(RewardGatingTest, AnAdAlreadyLoadedEnablesTheButtonInTheSameFrame) {
    build_and_settle();
    Button& button = make_reward_button(true);
    // No frame has run since the button was made, so the first test cannot have waited for one.
    EXPECT_TRUE(button.interactable());
    EXPECT_TRUE(button.object().find_descendant("Caption")->active_self());
}

TEST_F(RewardGatingTest, WaitingHidesTheChildrenUntilAnAdArrives) {
    // Set before the build, so the loads made at start-up bring no ad.
    sims.ads.settings().fill_rate = 0;
    build_and_settle();
    Button& button = make_reward_button(true);
    Object& icon = *button.object().find_descendant("Icon");
    EXPECT_FALSE(button.interactable());
    EXPECT_FALSE(icon.active_self());
    EXPECT_FALSE(icon.find_descendant("Caption")->active_self());

    world.time().set_time_scale(0);  // polls in real time
    sims.ads.settings().fill_rate = 1;
    manager->RequestAndLoadRewardedAd(0);
    run_seconds(1);
    EXPECT_FALSE(button.interactable()) << "not before the next test";
    // Brings the wait to 2.1 seconds. With the check at 1 second still negative, the next test
    // must fall between the two.
    run_seconds(1.1);
    EXPECT_TRUE(button.interactable());
    EXPECT_TRUE(icon.active_self());
    EXPECT_TRUE(icon.find_descendant("Caption")->active_self());
}

TEST_F(RewardGatingTest, OnALowMemoryDeviceTheButtonStaysDisabled) {
    auto config = test_ads_config();
    config.StopShowingAdsOnLowEndDevices = true;
    config.minRamSize_GB = 4;
    // 1024 MB is 1 GB, below the limit of 4. It is set before the build, so the ads start on a
    // device already short of memory.
    world.device().override_system_memory_mb(1024);
    build_and_settle(config);
    Button& button = make_reward_button(false);
    run_seconds(20);
    EXPECT_FALSE(button.interactable());
    EXPECT_EQ(button.object().child_count(), 0u);
}

TEST_F(RewardGatingTest, ARewardedInterstitialAloneDoesNotEnableTheButton) {
    build_and_settle();
    // Leaves the rewarded interstitial as the only ad that could pay a reward, which the next line
    // confirms.
    manager->DestroyRewardedAd(0);
    ASSERT_TRUE(manager->holds_rewarded_interstitial(0));
    Button& button = make_reward_button(false);
    EXPECT_FALSE(button.interactable());
}

TEST_F(RewardGatingTest, TheTestPanelLabelShowsTheTestModeAfterTwoSeconds) {
    // Built without settling, because the delay is measured from the start: still empty at 1.9
    // seconds, filled in by 2.1.
    build();
    Text& label = *world.find("Testingads")->find_descendant("adstext")->get_component<Text>();
    run_seconds(1.9);
    EXPECT_EQ(label.text(), "");
    run_seconds(0.2);
    EXPECT_EQ(label.text(), "TestMode is ON");
}

}  // namespace
}  // namespace tg::test
