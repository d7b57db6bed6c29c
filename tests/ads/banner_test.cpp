// Banners: showing and hiding per slot, banners around full-screen ads, the medium-rectangle
// swap, and slot indices outside the unit arrays.
#include "ads/reward_gating.h"
#include "ads_fixture.h"

namespace tg::test {
namespace {

class BannerTest : public AdsTest {
  protected:
    // A slot without a view counts as not visible, so this can be asked before the first load.
    bool visible(int slot) {
        const auto& view = manager->_bannerViews[slot];
        return view && view->visible();
    }
};

TEST_F(BannerTest, ShowingTwiceLogsTheAlreadyShowingTextAndChangesNothing) {
    build_and_settle();
    facade->ShowBannerAd_Admob(0);
    run_seconds(1);
    // A copy, not a reference, so the later comparison would notice if the second call had
    // replaced the view.
    auto view = manager->_bannerViews[0];
    facade->ShowBannerAd_Admob(0);
    EXPECT_TRUE(logged("Already bannerShowing [0] because _bannerShowing[0]==true"));
    EXPECT_EQ(manager->_bannerViews[0], view);
    EXPECT_EQ(sims.ads.load_requests(AdFormat::Banner).size(), 1u);
    EXPECT_TRUE(visible(0));
}

// No frame runs between the show and the hide, so the load is still under way when the game
// changes its mind. The load is not cancelled: the banner arrives, counts as loaded and is hidden
// then.
TEST_F(BannerTest, ABannerThatArrivesAfterTheGameHidItIsHiddenAtOnce) {
    build_and_settle();
    facade->ShowBannerAd_Admob(1);
    facade->HideBannerAd_Admob(1);
    run_seconds(1);
    EXPECT_TRUE(manager->_bannerLoaded[1]);
    EXPECT_FALSE(visible(1));
    EXPECT_TRUE(logged("OnBannerAdLoaded Called Hide Because _bannerShowing[index] == false"));
}

TEST_F(BannerTest, OnlyBannersThatWereVisibleComeBackAfterAFullScreenAd) {
    build_and_settle();
    facade->ShowBannerAd_Admob(0);
    facade->ShowBannerAd_Admob(1);
    run_seconds(1);
    facade->HideBannerAd_Admob(1);  // hidden by the game

    facade->ShowInterstitialAd_Admob(0);
    EXPECT_FALSE(visible(0));
    EXPECT_FALSE(visible(1));
    run_seconds(sims.ads.settings().ad_duration + 0.5);
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    // These flags hold what the game asked for and survive the full-screen ad; they decide which
    // banners return.
    EXPECT_TRUE(manager->_bannerShowing[0]);
    EXPECT_FALSE(manager->_bannerShowing[1]);
}

// Banner 0 stays visible throughout, which shows that only slots 1 and 2 trade places.
TEST_F(BannerTest, TheMediumRectangleReplacesBannerOneWhileItsPanelIsOpen) {
    build_and_settle();
    facade->ShowBannerAd_Admob(0);
    facade->ShowBannerAd_Admob(1);
    facade->HideBannerAd_Admob(2);  // what the menus do at creation
    run_seconds(1);
    EXPECT_TRUE(visible(0) && visible(1));

    Object& panel = world.create_object("MrecPanel");
    panel.add_component<MrecEnabled>();
    // The rectangle was not loaded before, so it needs this time to arrive.
    run_seconds(1);
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    EXPECT_TRUE(visible(2));

    // No frame is run after this: the swap back has to happen within the call, and both banners
    // are still loaded.
    panel.set_active(false);
    EXPECT_TRUE(visible(0));
    EXPECT_TRUE(visible(1));
    EXPECT_FALSE(visible(2));
}

// The indices lie just past the end, far past it or below zero. With three banners the valid slots
// are 0 to 2, so 3 is the first bad one; with two interstitials it is 2, and with one rewarded
// unit it is 1.
TEST_F(BannerTest, SlotsOutsideTheUnitArraysAreLoggedAndIgnored) {
    build_and_settle();
    struct Case {
        const char* operation;
        std::function<void()> call;
    };
    AdmobManager& m = *manager;
    const Case cases[] = {
        {"Show_BannerAd", [&] { m.Show_BannerAd(3); }},
        {"Hide_BannerAd", [&] { m.Hide_BannerAd(-1); }},
        {"Destroy_BannerAd", [&] { m.Destroy_BannerAd(7); }},
        {"LoadAndShow_BannerAd", [&] { m.LoadAndShow_BannerAd(3); }},
        {"RequestAndLoadInterstitialAd", [&] { m.RequestAndLoadInterstitialAd(2); }},
        {"ShowInterstitialAd", [&] { m.ShowInterstitialAd(5); }},
        {"ShowRewardedAd", [&] { m.ShowRewardedAd(1, nullptr, nullptr); }},
        {"ShowRewardedInterstitalAd", [&] { m.ShowRewardedInterstitalAd(-2, nullptr, nullptr); }},
        {"DestroyRewarded_InterstitalAd", [&] { m.DestroyRewarded_InterstitalAd(9); }},
        {"LoadAppOpenAd", [&] { m.LoadAppOpenAd(1); }},
        {"ShowAppOpenAdIfAvailable", [&] { m.ShowAppOpenAdIfAvailable(4); }},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or a line from an earlier operation could satisfy a later one:
        // "ShowInterstitialAd" and "RequestAndLoadInterstitialAd" report much the same way.
        world.log().clear_history();
        c.call();
        bool reported = false;
        for (const auto& line : world.log().history()) {
            // Level, operation name and reason have to be in the same line.
            if (line.level == LogLevel::Error && line.text.find(c.operation) != std::string::npos &&
                line.text.find("outside") != std::string::npos) {
                reported = true;
            }
        }
        EXPECT_TRUE(reported) << c.operation;
    }
    run_seconds(2);
    EXPECT_TRUE(shown().empty());
}

// Uses build rather than build_and_settle, so the hide reaches a manager that has not had a frame
// yet. It must log no error, and showing the same slot later must still work.
TEST_F(BannerTest, RequestsBeforeTheManagersFirstFrameAreIgnoredQuietly) {
    build();
    facade->HideBannerAd_Admob(2);  // a scene's panel manager at creation, same frame
    for (const auto& line : world.log().history()) EXPECT_NE(line.level, LogLevel::Error);
    run_seconds(1);
    facade->ShowBannerAd_Admob(2);
    run_seconds(1);
    EXPECT_TRUE(manager->_bannerViews[2] && manager->_bannerViews[2]->visible());
}

}  // namespace
}  // namespace tg::test
