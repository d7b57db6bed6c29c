// Start-up: the order of set-up, memory test, consent and initialisation, every consent path
// initialising the ad SDK exactly once, the staggered first loads and the low-memory device.
#include <fstream>

#include "ads_fixture.h"
#include "engine/install.h"

namespace tg::test {
namespace {

class StartupTest : public AdsTest {
  protected:
    // The first line that contains `text`, as its position in the log (or -1).
    int position_of(std::string_view text) {
        // Counts lines from 0 in log order. When a line was written more than once, the position
        // of the earliest one is returned, so a later repeat cannot upset an order check.
        int i = 0;
        for (const auto& line : world.log().history()) {
            if (line.text.find(text) != std::string::npos) return i;
            ++i;
        }
        return -1;
    }
};

TEST_F(StartupTest, LogLinesComeInTheStartUpOrder) {
    build_and_settle();
    const char* order[] = {
        "LoadAppOpenAd Called",  // set-up, before consent
        "Gathering consent.",
        "InitializeNimbraConsent  Called",
        "Consent CanRequestAds is False",
        "Consent information updated successfully.",
        "Consent form handled successfully.",
        "Consent obtained. Initializing ads...",
        "Zorvik initialization complete.",
    };
    // Starting at -1 makes a missing first line fail too, because position_of also answers -1 and
    // the comparison is strict. After a missing line, `previous` drops back to -1, so the lines
    // behind it are not reported as failures as well.
    int previous = -1;
    for (const char* line : order) {
        const int at = position_of(line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_TRUE(sims.ads.events_on_main_thread());
}

struct ConsentPath {
    const char* name;
    bool stored_consent;
    bool player_consents;
    // Empty means that the consent simulator is left to work normally. Otherwise this is the one
    // fault injected before the ads are built.
    std::optional<sdk::FaultKind> fault;
    const char* line;
};

TEST_F(StartupTest, EveryConsentPathInitialisesTheAdSdkExactlyOnce) {
    const ConsentPath paths[] = {
        {"consent stored", true, true, std::nullopt, "Consent CanRequestAds is True"},
        {"consent given", false, true, std::nullopt, "Consent obtained. Initializing ads..."},
        {"consent refused", false, false, std::nullopt,
         "Consent not obtained. Ads cannot be requested."},
        {"update error", false, true, sdk::FaultKind::ConsentUpdateError,
         "Consent information update failed: "},
        {"form error", false, true, sdk::FaultKind::ConsentFormError,
         "Consent form handling failed:  "},
    };
    for (const auto& p : paths) {
        // A fresh directory for each case keeps an answer stored by one path from turning the next
        // into the "consent stored" path. It is declared before the world, so it is also destroyed
        // after it.
        ScratchDir case_dir;
        if (p.stored_consent)
            std::ofstream(case_dir.path() / "consent.json") << R"({"status":"Obtained"})";
        World w;
        w.log().set_output_enabled(false);
        auto s = install_engine(w, setup_in(case_dir.path()));
        // The player's answer and the fault have to be set before the ads root is built, since the
        // frames that follow run straight into the consent request.
        s.consent.settings().player_consents = p.player_consents;
        if (p.fault) s.consent.inject({*p.fault, std::nullopt, 0});
        content::build_ads_root(w, test_ads_config());
        // With a stored answer there is nothing to wait for, so a single frame must be enough to
        // initialise. The other paths need the longer run below.
        w.step();
        if (p.stored_consent) {
            EXPECT_EQ(s.ads.initialize_calls(), 1) << p.name << ": initialised on the first frame";
        }
        w.run_frames(12 * kFps);
        EXPECT_EQ(s.ads.initialize_calls(), 1) << p.name;
        // A stored answer skips the update request altogether. In the other cases one request is
        // counted, even when that request is the thing that fails.
        EXPECT_EQ(s.consent.update_calls(), p.stored_consent ? 0 : 1) << p.name;
        EXPECT_TRUE(w.log().contains(p.line)) << p.name;
        EXPECT_FALSE(s.ads.load_requests(AdFormat::Interstitial).empty())
            << p.name << ": the first loads run in every case";
    }
}

TEST_F(StartupTest, FirstLoadsTwoSecondsApartAfterInitialisationCompletes) {
    double completed_at = -1;
    // The capture is added before the build, so that the completion line cannot be missed. The -1
    // above stands for "not seen yet" and is ruled out by the assertion before any load time is
    // measured.
    world.log().add_capture([&](const LogLine& line) {
        if (line.text.find("Zorvik initialization complete.") != std::string::npos) {
            completed_at = world.time().real_time();
        }
    });
    build_and_settle();
    ASSERT_GE(completed_at, 0);
    std::vector<std::pair<AdFormat, double>> loads;
    for (const auto& r : sims.ads.load_requests()) {
        // Banner and app-open requests are not part of the staggered sequence; the app-open one is
        // already made during set-up. What remains is measured from the moment of completion,
        // giving 0, 2, 4 and 6 s.
        if (r.format != AdFormat::Banner && r.format != AdFormat::AppOpen &&
            r.real_time >= completed_at) {
            loads.emplace_back(r.format, r.real_time - completed_at);
        }
    }
    const std::vector<std::pair<AdFormat, double>> expected = {
        {AdFormat::Interstitial, 0},
        {AdFormat::Interstitial, 2},
        {AdFormat::Rewarded, 4},
        {AdFormat::RewardedInterstitial, 6},
    };
    // This has to stop the test on a mismatch, because the loop below runs over `loads` and uses
    // the same index in `expected`.
    ASSERT_EQ(loads.size(), expected.size());
    for (std::size_t i = 0; i < loads.size(); ++i) {
        EXPECT_EQ(loads[i].first, expected[i].first) << i;
        EXPECT_NEAR(loads[i].second, expected[i].second, 1e-6) << i;
    }
    EXPECT_EQ(sims.ads.load_requests(AdFormat::Interstitial)[1].unit_id, "sample/interstitial");
}

TEST_F(StartupTest, FirstLoadsRunInRealTimeWhileTheGameIsFrozen) {
    // Game time stands still from before the build. The rewarded interstitial is the last of the
    // sequence, so its request shows that all the waits before it ran on real time.
    world.time().set_time_scale(0);
    build_and_settle();
    EXPECT_EQ(sims.ads.load_requests(AdFormat::RewardedInterstitial).size(), 1u);
}

TEST_F(StartupTest, ALowMemoryDeviceMakesNoRequestButTheAppOpenLoadOfSetUp) {
    auto config = test_ads_config();
    config.StopShowingAdsOnLowEndDevices = true;
    config.minRamSize_GB = 2;
    // 1536 MB lies below the 2 GB minimum set above. `deviceRam` is in megabytes while the
    // configured limit is in gigabytes.
    world.device().override_system_memory_mb(1536);
    build_and_settle(config);
    EXPECT_TRUE(manager->lowRam);
    EXPECT_EQ(manager->deviceRam, 1536.0f);
    EXPECT_EQ(sims.consent.update_calls(), 0);
    EXPECT_EQ(sims.ads.initialize_calls(), 0);
    // Checked with an assertion because the next line reads element 0. The one request is made
    // before the memory test stops the rest of the start-up.
    ASSERT_EQ(sims.ads.load_requests().size(), 1u);
    EXPECT_EQ(sims.ads.load_requests()[0].format, AdFormat::AppOpen);
}

TEST_F(StartupTest, TestModeAsksConsentAsInTheEeaAndSetsNoRequestConfiguration) {
    build_and_settle();
    ASSERT_TRUE(sims.consent.last_parameters());
    const auto& request = *sims.consent.last_parameters();
    EXPECT_FALSE(request.tag_for_under_age_of_consent);
    ASSERT_TRUE(request.debug_settings);
    EXPECT_EQ(request.debug_settings->geography, DebugGeography::EEA);
    EXPECT_TRUE(request.debug_settings->test_device_hashed_ids.empty());
    EXPECT_FALSE(sims.ads.request_configuration());
    EXPECT_EQ(manager->InterstitialAdId[0], "sample/interstitial");
}

TEST_F(StartupTest, OutsideTestModeTheUnitIdsAndTheRequestConfigurationApply) {
    auto config = test_ads_config();
    config.TestMode = false;
    // The padding has spaces in front and a space and a tab behind, so trimming must handle both
    // ends and more than plain spaces.
    config.interstitials[0].ANDROID = "  unit/i0 \t";
    build_and_settle(config);
    EXPECT_FALSE(sims.consent.last_parameters()->debug_settings);
    ASSERT_TRUE(sims.ads.request_configuration());
    const RequestConfiguration expected{RequestConfiguration::Tag::False,
                                        RequestConfiguration::Tag::False, false};
    EXPECT_EQ(*sims.ads.request_configuration(), expected);
    EXPECT_EQ(manager->InterstitialAdId[0], "unit/i0") << "surrounding white space removed";
}

TEST_F(StartupTest, LaunchSwitchesOverrideTheConfiguration) {
    // Both switches are set before the build and each contradicts the configuration: test mode is
    // on there and debug mode is turned off below. A value that was merely copied from the
    // configuration would therefore fail.
    world.system<AdsLaunchSwitches>()->test_mode = false;
    world.system<AdsLaunchSwitches>()->debug_mode = true;
    auto config = test_ads_config();
    config.DebugMode = false;
    build(config);
    EXPECT_FALSE(facade->TestMode);
    EXPECT_FALSE(manager->_TestMode) << "the façade copies its switch into the manager";
    EXPECT_TRUE(facade->DebugMode);
}

TEST_F(StartupTest, ResetConsentAsksAgainAndRepeatsTheFirstLoads) {
    build_and_settle();
    manager->ResetConsentInformation();
    // The second round needs time for the consent form, the initialisation and the staggered
    // loads, the last of which comes 6 s after completion.
    run_seconds(12);
    EXPECT_EQ(sims.consent.update_calls(), 2);
    EXPECT_EQ(sims.consent.forms_shown(), 2) << "the stored answer was forgotten";
    EXPECT_EQ(sims.ads.initialize_calls(), 2);
    // The sequence asks for an interstitial twice, and both requests find an ad already held,
    // hence two lines.
    EXPECT_EQ(count_logged("_Already Loading Interstitial"), 2)
        << "the first loads run again; the held ads stay";
}

TEST_F(StartupTest, ASecondFacadeDestroysItsOwnObject) {
    build_and_settle();
    Object& late = world.create_object("AdsController");
    late.add_component<AdsController>();
    // The late component needs a frame to find that another instance exists and to remove its
    // object.
    world.step();
    EXPECT_EQ(AdsController::Instance.get(), facade);
    EXPECT_EQ(world.find("AdsController"), &facade->object());
}

}  // namespace
}  // namespace tg::test
