/*
 * Holds what the ad tests share: a known configuration, and a fixture that googletest builds anew
 * for each test. Members are set up in order, so the engine is installed into the world before a
 * test body runs, while manager and facade stay null until build has created the advertising root.
 * Tests then call the facade or the simulators, move time on with run_seconds, and judge the
 * result by the log and the list of shown ads.
 */
#pragma once
// A world with the simulated ad services and the advertising root, for the ad tests. The
// default configuration has three banners, two interstitials, one rewarded, one rewarded
// interstitial and one app-open unit, test mode and debug logging on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "content/startup/ads_root.h"
#include "engine/install.h"
#include "engine/scratch_env.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {

// Tests refer to units by position: banner 0 is at the top, 1 at the bottom and 2 is the medium
// rectangle; interstitials are 0 and 1, and the other formats have only 0.
inline content::AdsConfig test_ads_config() {
    content::AdsConfig c;
    c.TestMode = true;
    c.DebugMode = true;
    c.sample_unit_ids = {"sample/banner", "sample/interstitial", "sample/rewarded",
                         "sample/rewarded-interstitial", "sample/app-open"};
    c.adPriority = {AdNetwork::AdMob};
    c.isAdMobActive = true;
    c.Advanced.HideAllBannersWhenFullScreenAdShown = true;
    c.CanShowAppOpen = true;
    c.CanShowAppOpenAtStartup = false;
    _bannerAd top;
    top._AdPosition = AdPosition::Top;
    _bannerAd bottom;
    bottom._AdPosition = AdPosition::Bottom;
    _bannerAd mrec;
    mrec._AdPosition = AdPosition::BottomLeft;
    mrec.adSize = BannerAdSize::MediumRectangle;
    c.banners = {top, bottom, mrec};
    c.interstitials = {{"unit/i0", ""}, {"unit/i1", ""}};
    c.rewarded = {{"unit/r0", ""}};
    c.rewarded_interstitials = {{"unit/ri0", ""}};
    c.app_open = {{"unit/ao0", ""}};
    return c;
}

class AdsTest : public ::testing::Test {
  protected:
    static constexpr int kFps = 30;

    ScratchDir dir;
    World world;
    // Has to stay below dir and world, since its initialiser uses both.
    sdk::SdkSimulators sims = install_engine(world, setup_in(dir.path()));
    AdmobManager* manager = nullptr;
    AdsController* facade = nullptr;

    AdsTest() { world.log().set_output_enabled(false); }

    static sdk::SdkSetup setup_in(const std::filesystem::path& data_dir) {
        sdk::SdkSetup s;
        s.data_dir = data_dir;
        // A fixed start, 480,000 hours after the clock's epoch, keeps expiry checks independent of
        // the machine's time.
        s.clock_start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
        return s;
    }

    void build(const content::AdsConfig& config = test_ads_config()) {
        content::build_ads_root(world, config);
        manager = world.find_object_of_type<AdmobManager>();
        facade = world.find_object_of_type<AdsController>();
        // A failed assertion leaves only this function, not the test that called it.
        ASSERT_TRUE(manager && facade);
    }

    void run_seconds(double seconds) { run_for(world, seconds); }

    // Builds, lets start-up, consent, initialisation and the first loads finish.
    void build_and_settle(const content::AdsConfig& config = test_ads_config()) {
        build(config);
        run_seconds(12);
    }

    bool logged(std::string_view text) { return world.log().contains(text); }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int count_logged(std::string_view text) {
        int n = 0;
        for (const auto& line : world.log().history()) {
            if (line.text.find(text) != std::string::npos) ++n;
        }
        return n;
    }
    std::vector<AdFormat> shown() const { return sims.ads.shown(); }
};

}  // namespace tg::test
