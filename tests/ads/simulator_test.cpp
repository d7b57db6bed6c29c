// The simulated services themselves: later-frame delivery, determinism from the seed, the
// fault texts, expiry, and the consent answer remembered in the data directory.
#include <fstream>
#include <optional>

#include "content/data/ads_config.h"
#include "engine/install.h"
#include "engine/scratch_env.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace tg::test {
namespace {

// Tests the simulated ad and consent services directly, without the ads fixture, along with the
// reader of the ads configuration and the test ad window. A test that needs the services creates
// its own World, installs the engine into it, adjusts the settings and then steps frames, because
// results arrive only while the world runs. Frame counts stand for time at 30 frames a second.
// Passing the same directory to two worlds, one after the other, plays the part of quitting and
// starting again.
sdk::SdkSetup in_dir(const std::filesystem::path& dir) {
    sdk::SdkSetup s;
    s.data_dir = dir;
    return s;
}

TEST(AdSimulator, ResultsArriveOnALaterFrameAfterTheLatency) {
    World world;
    auto sims = install_engine(world);
    sims.ads.settings().load_latency = 0;
    bool loaded = false;
    sims.ads.load(AdFormat::Interstitial, "unit", {},
                  [&](AdLoadResult r) { loaded = r.ad != nullptr; });
    EXPECT_FALSE(loaded) << "never inside the call";
    world.step();
    EXPECT_TRUE(loaded) << "the next frame, with no latency";

    sims.ads.settings().load_latency = 0.5;
    // Still true from the first load, so it has to be cleared before the second one can be judged.
    loaded = false;
    sims.ads.load(AdFormat::Interstitial, "unit", {},
                  [&](AdLoadResult r) { loaded = r.ad != nullptr; });
    // Half a second at 30 frames a second is 15 frames: nothing after 14, the result on the next.
    world.run_frames(14);
    EXPECT_FALSE(loaded);
    world.run_frames(1);
    EXPECT_TRUE(loaded);
}

TEST(AdSimulator, FillIsTheSameForTheSameSeed) {
    // Each call has a world of its own, so the seed is the only thing that differs between two
    // patterns.
    auto fills = [](std::uint64_t seed) {
        World world;
        world.set_seed(seed);
        auto sims = install_engine(world);
        sims.ads.settings().fill_rate = 0.5;
        std::string pattern;
        for (int i = 0; i < 32; ++i) {
            sims.ads.load(AdFormat::Rewarded, "unit", {},
                          [&](AdLoadResult r) { pattern += r.ad ? '+' : '-'; });
        }
        // The callbacks add to the local string, so they must all have run before it is returned.
        world.run_frames(30);
        return pattern;
    };
    EXPECT_EQ(fills(7), fills(7));
    // Both patterns are fixed by their seeds, so this cannot pass on one run and fail on the next.
    EXPECT_NE(fills(7), fills(8));
    const std::string p = fills(7);
    // Both signs must occur, which rules out a rate of 0.5 being treated as all or nothing.
    EXPECT_NE(p.find('+'), std::string::npos);
    EXPECT_NE(p.find('-'), std::string::npos);
}

TEST(AdSimulator, AnAdExpiresAndIsShownOnlyOnce) {
    World world;
    auto sims = install_engine(world);
    sims.ads.settings().expiry = 2;
    std::vector<FullScreenAdPtr> ads;
    for (int i = 0; i < 2; ++i) {
        sims.ads.load(AdFormat::Interstitial, "unit", {},
                      [&](AdLoadResult r) { ads.push_back(r.ad); });
    }
    world.run_frames(30);
    ASSERT_EQ(ads.size(), 2u);
    int failures = 0;
    // Listening before the first show means a failure of that show would be counted too. The total
    // of 1 therefore belongs to the second show alone.
    ads[0]->failed_to_show.add([&](const AdError&) { ++failures; });
    ads[0]->show();
    EXPECT_FALSE(ads[0]->can_show());
    // About 6.7 seconds, well past the expiry of 2 that was set before the loads.
    world.run_frames(200);
    ads[0]->show();
    world.step();
    EXPECT_EQ(failures, 1) << "a shown ad cannot be shown again";
    // This ad was never shown, so only its age can have made it unshowable.
    EXPECT_FALSE(ads[1]->can_show()) << "expired";
}

TEST(AdSimulator, FaultTexts) {
    struct Case {
        const char* text;
        bool valid;
        sdk::FaultKind kind;
        // Empty when the text names no format.
        std::optional<AdFormat> format;
        // Expected to be 10 whenever a valid text gives no number, also for faults that are not
        // about slowness.
        double seconds;
    };
    // A text is a kind, then an optional format, then an optional number, and the number may
    // follow the kind directly, as in "slow-load 2.5". The refused texts are an empty one, an
    // unknown kind, an unknown format, a negative number, and a format given to a kind that takes
    // none.
    const Case cases[] = {
        {"load-error interstitial", true, sdk::FaultKind::LoadError, AdFormat::Interstitial, 10},
        {"load-null", true, sdk::FaultKind::LoadNull, std::nullopt, 10},
        {"slow-load app-open 5", true, sdk::FaultKind::SlowLoad, AdFormat::AppOpen, 5},
        {"slow-load 2.5", true, sdk::FaultKind::SlowLoad, std::nullopt, 2.5},
        {"show-failure rewarded-interstitial", true, sdk::FaultKind::ShowFailure,
         AdFormat::RewardedInterstitial, 10},
        {"can-show-false rewarded", true, sdk::FaultKind::CanShowFalse, AdFormat::Rewarded, 10},
        {"init-no-status", true, sdk::FaultKind::InitNoStatus, std::nullopt, 10},
        {"consent-form-error", true, sdk::FaultKind::ConsentFormError, std::nullopt, 10},
        {"", false, {}, {}, 0},
        {"explode", false, {}, {}, 0},
        {"load-error video", false, {}, {}, 0},
        {"slow-load banner -3", false, {}, {}, 0},
        {"init-no-status banner", false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        auto parsed = sdk::parse_fault(c.text);
        EXPECT_EQ(parsed.fault.has_value(), c.valid) << c.text;
        if (!c.valid) {
            // A refused text must come with a reason. The loop then moves on, because there is no
            // fault to look into.
            EXPECT_FALSE(parsed.error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(parsed.fault->kind, c.kind) << c.text;
        EXPECT_EQ(parsed.fault->format, c.format) << c.text;
        EXPECT_EQ(parsed.fault->seconds, c.seconds) << c.text;
    }
}

TEST(AdSimulator, AStagedFaultIsUsedUpByTheNextFittingLoad) {
    World world;
    auto sims = install_engine(world);
    EXPECT_EQ(sdk::inject_fault(world, "load-error rewarded"), "");
    std::vector<std::string> outcomes;
    auto record = [&](AdLoadResult r) { outcomes.push_back(r.error ? "error" : "ad"); };
    // Does not fit the staged fault, so it gets its ad and leaves the fault waiting. The first
    // rewarded load uses it up and the second one is normal again.
    sims.ads.load(AdFormat::Interstitial, "unit", {}, record);
    sims.ads.load(AdFormat::Rewarded, "unit", {}, record);
    sims.ads.load(AdFormat::Rewarded, "unit", {}, record);
    world.run_frames(30);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ad", "error", "ad"}));
}

TEST(ConsentSimulator, TheAnswerIsRememberedInTheDataDirectory) {
    ScratchDir dir;
    {
        World world;
        auto sims = install_engine(world, in_dir(dir.path()));
        sims.consent.settings().in_eea = true;
        EXPECT_FALSE(sims.consent.can_request_ads());
        sims.consent.update({}, [&](const auto&) {
            // Asked for in the update's callback, so the form comes only after the consent
            // information has been updated.
            sims.consent.load_and_show_consent_form_if_required([](const auto&) {});
        });
        // Two seconds of frames for the update and the form, which both finish later than the
        // call.
        world.run_frames(60);
        EXPECT_TRUE(sims.consent.can_request_ads());
        EXPECT_EQ(sims.consent.forms_shown(), 1);
    }
    World again;
    // The first world was destroyed at the end of its block, so the directory is all that carries
    // over.
    auto sims = install_engine(again, in_dir(dir.path()));
    EXPECT_TRUE(sims.consent.can_request_ads());
    // Permission goes away with the stored answer, which shows that the true result above came
    // from the file and not from a default.
    sims.consent.reset();
    EXPECT_FALSE(sims.consent.can_request_ads());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / sdk::kConsentFileName));
}

TEST(ConsentSimulator, AnUnreadableStoredAnswerIsReportedAndAskedAgain) {
    ScratchDir dir;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the engine starts.
    std::ofstream(dir.path() / sdk::kConsentFileName) << "{not json";
    World world;
    world.log().set_output_enabled(false);
    auto sims = install_engine(world, in_dir(dir.path()));
    // An answer that cannot be read counts as no answer, so permission is withheld until the
    // question is asked again.
    EXPECT_FALSE(sims.consent.can_request_ads());
    EXPECT_TRUE(world.log().contains("unreadable"));
}

TEST(AdsConfig, TheShippedFileReadsWithTestModeOnAndDebugOff) {
    // Reads the file at the default path, so changing its test mode, its number of banners or its
    // sample interstitial unit also means changing this test.
    auto result = content::load_ads_config(content::default_ads_config_path());
    ASSERT_EQ(result.error, "");
    EXPECT_TRUE(result.config.TestMode);
    EXPECT_FALSE(result.config.DebugMode);
    EXPECT_EQ(result.config.sample_unit_ids.interstitial, "ca-app-pub-3940256099942544/1033173712");
    EXPECT_EQ(result.config.banners.size(), 3u);
    EXPECT_EQ(result.config.banners[2].adSize, BannerAdSize::MediumRectangle);
    EXPECT_FALSE(result.config.interstitials.empty());
    EXPECT_FALSE(result.config.rewarded.empty());
}

TEST(AdsConfig, MistakesAreNamedAndLeaveNoUnits) {
    struct Case {
        const char* json;
        // A piece the error text must contain. For a bad value it is the place in the file, with
        // the index inside a list, as in adPriority[0].
        const char* mentions;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "one JSON object"},
        {R"({"TestMode": "yes"})", "TestMode"},
        {R"({"units": {"banner": [{"adSize": "Huge"}]}})", "units.banner[0].adSize"},
        {R"({"units": {"interstitial": {"ANDROID": "x"}}})", "units.interstitial"},
        {R"({"facade": {"_CountdownTime": -1}})", "_CountdownTime"},
        {R"({"facade": {"adPriority": ["Other"]}})", "adPriority[0]"},
    };
    for (const auto& c : cases) {
        auto result = content::parse_ads_config(c.json);
        EXPECT_NE(result.error.find(c.mentions), std::string::npos)
            << c.json << ": " << result.error;
        // A configuration with a mistake must not hand on units that were read before the mistake
        // was found.
        EXPECT_TRUE(result.config.interstitials.empty());
    }
}

// A test ad in a window: its format and a countdown; the close button once the countdown is
// over. A player closes it (an early close is not offered); with no one there, it closes
// itself when the countdown ends.
class AdPlaceholdersTest : public ::testing::TestWithParam<AdFormat> {
  protected:
    // Brings the ad onto the screen and must be called first, since the helpers below go through
    // the screen pointer it sets. It returns void because ASSERT macros leave the function with a
    // plain return.
    void show(bool auto_close) {
        sdk::SdkSetup setup;
        setup.settings.ads.auto_close = auto_close;
        setup.settings.ads.placeholders = true;
        // Created here and not with the fixture, because the set-up depends on the auto_close
        // value of the test.
        sims_.emplace(install_engine(world, setup));
        sims_->ads.load(GetParam(), "unit", {}, [&](AdLoadResult r) { ad_ = r.ad; });
        world.run_frames(30);
        ASSERT_TRUE(ad_);
        // Added before the show, so that no close can be missed.
        ad_->closed.add([this] { ++closes; });
        ad_->show([this](const Reward&) { ++rewards; });
        world.step();
        screen = world.find("TestAd");
        ASSERT_NE(screen, nullptr);
    }
    // Needs a child of that name with a Text on it. Neither is checked for null.
    std::string text(const char* name) {
        return screen->find_descendant(name)->get_component<Text>()->text();
    }
    Object& close() { return *screen->find_descendant("Close"); }

    // Declared before the simulators and the ad, so it is destroyed after them.
    World world;
    // Valid while the ad is up. After a close the tests search for "TestAd" by name again and do
    // not use this pointer.
    Object* screen = nullptr;
    int closes = 0;
    int rewards = 0;

  private:
    std::optional<sdk::SdkSimulators> sims_;
    FullScreenAdPtr ad_;
};

// Gives the expected reward count in both tests below: 1 for these two formats, 0 for the others.
bool pays_a_reward(AdFormat format) {
    return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial;
}

TEST_P(AdPlaceholdersTest, APlayerClosesItWithTheButtonShownAfterTheCountdown) {
    show(false);
    EXPECT_EQ(text("Label"), std::string("Test Ad: ") + to_string(GetParam()));
    EXPECT_EQ(text("Countdown"), "Ends in 5");
    EXPECT_FALSE(close().active_self()) << "no close button while the countdown runs";
    // 120 frames are four seconds, which takes the countdown from 5 to 1.
    world.run_frames(4 * 30);
    EXPECT_EQ(text("Countdown"), "Ends in 1");
    EXPECT_FALSE(close().active_self());
    // Ten more seconds, far beyond the end of the countdown, to show that the ad stays up until
    // the button is pressed.
    world.run_frames(10 * 30);
    EXPECT_EQ(closes, 0) << "the ad waits for the player";
    EXPECT_EQ(rewards, pays_a_reward(GetParam()) ? 1 : 0);
    EXPECT_EQ(text("Countdown"), "Tap X to close");
    ASSERT_TRUE(close().active_in_hierarchy());
    // Raises the click directly, without a simulated press, which is why the button's visibility
    // is asserted first.
    close().get_component<Button>()->on_click.raise();
    world.run_frames(2);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(world.find("TestAd"), nullptr) << "hidden once closed";
}

TEST_P(AdPlaceholdersTest, WithNoOneToCloseItItClosesItselfWhenTheCountdownEnds) {
    show(true);
    EXPECT_EQ(text("Countdown"), "Ends in 5");
    // The limit of 300 frames, ten seconds, lets an ad that never closes fail the count below
    // instead of looping for ever. The button is checked before each step, so it must stay hidden
    // right up to the closing frame.
    for (int frame = 0; frame < 10 * 30 && closes == 0; ++frame) {
        EXPECT_FALSE(close().active_self()) << "frame " << frame;
        world.step();
    }
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(rewards, pays_a_reward(GetParam()) ? 1 : 0);
    world.step();
    EXPECT_EQ(world.find("TestAd"), nullptr) << "hidden once closed";
}

INSTANTIATE_TEST_SUITE_P(FullScreenFormats, AdPlaceholdersTest,
                         ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded,
                                           AdFormat::RewardedInterstitial, AdFormat::AppOpen),
                         [](const auto& info) {
                             std::string name = to_string(info.param);
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so hyphens have to go.
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace tg::test
