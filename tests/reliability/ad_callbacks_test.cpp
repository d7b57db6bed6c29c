// What the ad-fault matrix's `expect ad callbacks-once` rests on: the simulated ad service
// notices an ad event that reaches the game's handlers twice (a handler added twice, an ad
// shown twice) and says which.
#include <gtest/gtest.h>

#include <memory>

#include "engine/install.h"

namespace tg::test {
namespace {

std::shared_ptr<FullScreenAd> loaded_ad(World& world, sdk::SdkSimulators& sims) {
    sims.ads.settings().load_latency = 0;
    sims.ads.settings().fill_rate = 1;
    std::shared_ptr<FullScreenAd> ad;
    sims.ads.load(AdFormat::Rewarded, "unit", {}, [&](AdLoadResult r) { ad = r.ad; });
    world.step();
    return ad;
}

TEST(AdCallbacks, AnEventThatReachesTheGameTwiceIsReported) {
    World world;
    auto sims = install_engine(world);
    auto ad = loaded_ad(world, sims);
    ASSERT_TRUE(ad);
    int closes = 0;
    ad->closed.add([&] { ++closes; });
    ad->show();
    world.step();
    sims.ads.close_on_screen_ad();
    world.step();
    ASSERT_EQ(closes, 1);
    EXPECT_TRUE(sims.ads.callback_faults().empty()) << sims.ads.callback_faults().front();

    auto twice = loaded_ad(world, sims);
    ASSERT_TRUE(twice);
    twice->closed.add([&] { ++closes; });
    twice->closed.add([&] { ++closes; });  // added again on a second pass over the slot
    twice->show();
    world.step();
    sims.ads.close_on_screen_ad();
    world.step();
    EXPECT_EQ(closes, 3);
    ASSERT_EQ(sims.ads.callback_faults().size(), 1u);
    EXPECT_EQ(sims.ads.callback_faults()[0], "rewarded ad 'unit': closed handlers ran 2 times");

    twice->show();  // once more, after it closed: it fails to show, having closed
    world.step();
    ASSERT_EQ(sims.ads.callback_faults().size(), 1u) << "no failed-to-show handler is added";
    twice->failed_to_show.add([](const AdError&) {});
    twice->show();
    world.step();
    ASSERT_EQ(sims.ads.callback_faults().size(), 2u);
    EXPECT_EQ(sims.ads.callback_faults()[1], "rewarded ad 'unit': both closed and failed to show");
}

}  // namespace
}  // namespace tg::test
