// Paid impressions reach both analytics SDKs with the values of their format.
#include <fstream>

#include "ads_fixture.h"

namespace tg::test {
namespace {

using Line = sdk::AnalyticsRecord::Line;

// Shows ads in the simulator and checks what their paid reports leave in the simulated analytics
// record. One paid ad adds two lines in a fixed order, first the ad event and then the
// ad_impression. The tests note the record's length before a show and look only at what is added,
// so earlier lines do not matter. A report without a value must add nothing, and the last test
// reads the same impression back from the file in the data directory.
class PaidImpressionTest : public AdsTest {
  protected:
    std::vector<Line> lines_of(const char* sdk_name) {
        std::vector<Line> out;
        for (const auto& line : sims.analytics.record().lines()) {
            if (line["sdk"] == sdk_name) out.push_back(line);
        }
        return out;
    }
};

struct PaidCase {
    const char* name;
    // Takes both objects because some formats are requested through the facade and others straight
    // from the manager.
    std::function<void(AdsController&, AdmobManager&)> show;
    const char* ad_format;
    const char* ad_type;
    const char* ad_sdk;
    // Expected twice: as the placement of the ad event and as the ad_unit_name of the impression.
    const char* unit;
};

TEST_F(PaidImpressionTest, EachFormatReportsItsValuesToBothSdks) {
    const PaidCase cases[] = {
        {"interstitial", [](AdsController& f, AdmobManager&) { f.ShowInterstitialAd_Admob(0); },
         "Interstitial Ad", "interstitial", "ADMOB", "sample/interstitial"},
        {"rewarded", [](AdsController& f, AdmobManager&) { f.ShowRewardedAd_Admob(0, nullptr); },
         "Rewarded Ad", "rewarded_video", "ADMOB", "sample/rewarded"},
        {"rewarded interstitial",
         [](AdsController&, AdmobManager& m) { m.ShowRewardedInterstitalAd(0, nullptr, nullptr); },
         "RewardedInterstitial Ad", "rewarded_video", "ADMOB Rewarded Interstitial",
         "sample/rewarded-interstitial"},
        {"app open", [](AdsController&, AdmobManager& m) { m.ShowAppOpenAdIfAvailable(0); },
         "Appopen Ad", "app_open", "ADMOB", "sample/app-open"},
        {"banner", [](AdsController& f, AdmobManager&) { f.ShowBannerAd_Admob(0); }, "Banner",
         "banner", "ADMOB", "sample/banner"},
    };
    build_and_settle();
    for (const auto& c : cases) {
        const auto before = sims.analytics.record().lines().size();
        c.show(*facade, *manager);
        // One second past the ad's length, so a full-screen ad has closed before the next case
        // asks for its own.
        run_seconds(sims.ads.settings().ad_duration + 1);
        const auto& lines = sims.analytics.record().lines();
        // Stops the test here because the two indexes below would read past the end of a shorter
        // record. An exact count also catches a report sent twice.
        ASSERT_EQ(lines.size(), before + 2) << c.name;
        const Line& ad_event = lines[before];
        EXPECT_EQ(ad_event["sdk"], "ad-events") << c.name;
        EXPECT_EQ(ad_event["action"], "show") << c.name;
        EXPECT_EQ(ad_event["ad_type"], c.ad_type) << c.name;
        EXPECT_EQ(ad_event["ad_sdk"], c.ad_sdk) << c.name;
        EXPECT_EQ(ad_event["placement"], c.unit) << c.name;
        const Line& impression = lines[before + 1];
        EXPECT_EQ(impression["event"], "ad_impression") << c.name;
        const Line expected = {{"ad_platform", "AdMob"}, {"ad_source", "AdMob"},
                               {"ad_unit_name", c.unit}, {"ad_format", c.ad_format},
                               {"value", 1.5},           {"currency", "USD"}};
        // Comparing the whole object rejects an extra or missing parameter as well as a wrong
        // value.
        EXPECT_EQ(impression["parameters"].dump(), expected.dump()) << c.name;
    }
}

TEST_F(PaidImpressionTest, AReportWithoutAValueIsLoggedAndNotSent) {
    build_and_settle();
    const auto before = sims.analytics.record().lines().size();
    sims.ads.inject({sdk::FaultKind::PaidNoValue, AdFormat::Interstitial, 0});
    facade->ShowInterstitialAd_Admob(0);
    run_seconds(1);
    EXPECT_TRUE(logged("AdValue is null in OnAdPaid callback."));
    // An unchanged length covers both SDKs at once, since each would have added a line of its own.
    EXPECT_EQ(sims.analytics.record().lines().size(), before);
}

TEST_F(PaidImpressionTest, ImpressionsAreAppendedToTheAnalyticsFileAsJsonLines) {
    // Set before the build, so the amount is in force when the ads load as well as when they show.
    // It is in millionths: 2,250,000 must arrive as the value 2.25.
    sims.ads.settings().paid_value_micros = 2'250'000;
    sims.ads.settings().currency = "EUR";
    build_and_settle();
    facade->ShowInterstitialAd_Admob(0);
    run_seconds(1);
    std::ifstream in(dir.path() / sdk::kAnalyticsFileName);
    std::vector<nlohmann::json> lines;
    // parse throws on text that is not complete JSON, so a record broken over two lines or a
    // cut-off line fails the test.
    for (std::string text; std::getline(in, text);) lines.push_back(nlohmann::json::parse(text));
    ASSERT_FALSE(lines.empty());
    // The impression is the second of the pair written for an ad, which makes it the last line of
    // the file.
    const auto& last = lines.back();
    EXPECT_EQ(last["event"], "ad_impression");
    EXPECT_EQ(last["parameters"]["value"], 2.25);
    EXPECT_EQ(last["parameters"]["currency"], "EUR");
}

}  // namespace
}  // namespace tg::test
