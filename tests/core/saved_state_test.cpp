/*
 * Checks three pieces of core code without building a scene: the text of preference keys, events
 * raised with and without listeners, and the bounds of the level lookup. The events are static and
 * outlive a test, so a listener added in one has to be removed there.
 */
#include <gtest/gtest.h>

#include "core/asset_records.h"
#include "core/prefs_keys.h"
#include "core/static_events.h"

namespace tg::test {
namespace {

TEST(PrefsKeys, ComposeWordsAndPlainDecimalNumbers) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {keys::truck(0), "Truck0"},
        {keys::truck(2), "Truck2"},
        {keys::weather(3), "Weather3"},
        {keys::mode_level(1, 3), "Mode1Level3"},
        {keys::mode_level(0, 12), "Mode0Level12"},
        {keys::mode_completed_level(0, 0), "Mode0CompletedLevel0"},
        {keys::mode_completed_level(2, 10), "Mode2CompletedLevel10"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StaticEventsHolder, RaisingWithoutListenersDoesNothingAndListenersSeeTheArgument) {
    StaticEventsHolder::PlayAttachCutScene.raise();
    StaticEventsHolder::RainStart.raise(true);
    bool seen = false;
    // The listener captures a local by reference, so it must be gone before the test returns.
    EventToken t = StaticEventsHolder::WiperMovement.add([&](bool on) { seen = on; });
    StaticEventsHolder::WiperMovement.raise(true);
    StaticEventsHolder::WiperMovement.remove(t);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(StaticEventsHolder::WiperMovement.empty());
}

TEST(GamePlayDataHolder, LevelLookupRefusesIndicesOutsideTheContent) {
    GamePlayDataHolder data;
    // Five entries make 4 the last valid index; 5 and -1 fall just outside either end and give
    // null.
    data.LevelDataObject.resize(5);
    data.LevelDataObject[4].Statement = "Deliver the cargo";
    EXPECT_EQ(data.level(4)->Statement, "Deliver the cargo");
    EXPECT_EQ(data.level(5), nullptr);
    EXPECT_EQ(data.level(-1), nullptr);
}

}  // namespace
}  // namespace tg::test
