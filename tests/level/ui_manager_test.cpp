// The panel manager's first-panel choice, the no-ad bar and the loading panel, on the real
// menu and gameplay scenes.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "engine/install.h"
#include "level/ui_manager.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {
namespace {

// Loads the real menu and gameplay scenes and checks which panel opens first, how long the no-ad
// bar stays and what the loading panel does when its time is up. The first panel depends on stored
// preferences, so these must be written before the scene is loaded. The loading panel reads its
// state when it is switched on, so tests set the state first, then activate the object and let
// real time pass. wrote_line searches the whole log history for an exact line, which is how the
// music calls are seen.
bool wrote_line(World& world, std::string_view text) {
    for (const LogLine& line : world.log().history()) {
        if (line.text == text) return true;
    }
    return false;
}

class PanelManager : public ::testing::Test {
  protected:
    PanelManager() {
        world.log().set_output_enabled(false);  // every line is still kept for the checks
        install_engine(world);
        content::register_scenes(world);
    }

    void enter(int scene) { world.load_scene_now(scene); }
    // Dereferences a global that the loaded scene fills in, as loading() does, so enter() has to
    // come first.
    UiManager& manager() { return *UiManager::instance; }
    LoadingPanelController& loading() { return *loading_panel_controller(); }
    void run_seconds(double s) { run_real_time(world, s); }

    // The names of the active panels among the manager's menu panels.
    std::vector<std::string> open_panels() {
        // Lists panels in a fixed order, skipping references the scene leaves empty. active_self
        // looks at the panel's own switch and ignores its parents.
        std::vector<std::string> out;
        for (Ref<Object>* p :
             {&manager().PrivacyPolicyPanel, &manager().PlayerProfile, &manager().AvatarSelection,
              &manager().CountrySelection, &manager().MainMenu, &manager().LoadingPanel}) {
            if (*p && (*p)->active_self()) out.push_back((*p)->name());
        }
        return out;
    }

    World world;
};

// PrivacyPolicy is judged by its value, where any non-zero integer counts as accepted; the other
// three keys only by being present. With PrivacyPolicy 1 and ProfilePanel 0 the profile step is
// therefore done, and AvatarSelection opens. A missing or zero privacy value wins over everything
// else.
TEST_F(PanelManager, FirstPanelFollowsPrivacyThenTheProfileKeysPresence) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, Prefs::Value>> prefs;
        const char* panel;
    };
    const Case cases[] = {
        {"fresh store", {}, "PrivacyPolicyPanel"},
        {"privacy stored as text reads 0",
         {{"PrivacyPolicy", std::string("1")}},
         "PrivacyPolicyPanel"},
        {"privacy accepted", {{"PrivacyPolicy", 1}}, "PlayerProfile"},
        {"profile key present, whatever its value",
         {{"PrivacyPolicy", 1}, {"ProfilePanel", 0}},
         "AvatarSelection"},
        {"avatar key present",
         {{"PrivacyPolicy", 1}, {"ProfilePanel", 0}, {"AvatarPanel", 0}},
         "CountrySelection"},
        {"every step done",
         {{"PrivacyPolicy", 1}, {"ProfilePanel", 0}, {"AvatarPanel", 0}, {"CountryPanel", 0}},
         "MainMenu"},
        {"any non-zero privacy value",
         {{"PrivacyPolicy", -4}, {"ProfilePanel", 1}, {"AvatarPanel", 1}, {"CountryPanel", 1}},
         "MainMenu"},
        {"profile done but privacy not",
         {{"ProfilePanel", 1}, {"AvatarPanel", 1}, {"CountryPanel", 1}},
         "PrivacyPolicyPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, because preferences and log lines left by one case would
        // decide the next. Loading its menu scene also points UiManager::instance at this world's
        // manager.
        World fresh;
        fresh.log().set_output_enabled(false);
        install_engine(fresh);
        content::register_scenes(fresh);
        for (const auto& [key, value] : c.prefs) {
            // Integers and strings are the types handled here; std::get throws on any other, so a
            // new kind of value needs its own branch.
            if (auto* n = std::get_if<std::int32_t>(&value)) {
                fresh.prefs().set_int(key, *n);
            } else {
                fresh.prefs().set_string(key, std::get<std::string>(value));
            }
        }
        fresh.load_scene_now(content::kMenuScene);
        UiManager& m = *UiManager::instance;
        std::vector<std::string> open;
        for (Ref<Object>* p : {&m.PrivacyPolicyPanel, &m.PlayerProfile, &m.AvatarSelection,
                               &m.CountrySelection, &m.MainMenu}) {
            if ((*p)->active_self()) open.push_back((*p)->name());
        }
        EXPECT_EQ(open, std::vector<std::string>{c.panel});
        // Waits past one second because the second music call, logged as "bg", comes after a
        // delay.
        run_real_time(fresh, 1.1);
        EXPECT_EQ(wrote_line(fresh, "bg"), std::string(c.panel) == "MainMenu")
            << "the menu music's second call comes only with the main menu";
        EXPECT_TRUE(wrote_line(fresh, "playmusic"));
    }
}

TEST_F(PanelManager, GameplaySceneOpensNoMenuPanel) {
    enter(content::kGameplayScene);
    EXPECT_TRUE(open_panels().empty());
    EXPECT_EQ(loading().state, LoadingPanelController::State::GamePlay);
    EXPECT_TRUE(manager().GamePlayCanvas->active_self());
    // The same wait as in the menu test, so a delayed "bg" line would have had time to appear.
    run_seconds(1.1);
    EXPECT_FALSE(wrote_line(world, "bg"));
}

// The second call, at 0.9 s, moves the hide from 2.0 s to 2.9 s. The bar is still up at 2.8 s,
// which a hide left over from the first call would prevent, and it is gone at 3.0 s.
TEST_F(PanelManager, NoAdBarHidesTwoSecondsAfterTheLastOfTwoCalls) {
    enter(content::kMenuScene);
    Object& bar = *manager().RewardedAdNotAvailableBar;
    EXPECT_FALSE(bar.active_self());
    manager().ShowNoRewardedBar();
    EXPECT_TRUE(bar.active_self());
    run_seconds(0.9);
    manager().ShowNoRewardedBar();
    run_seconds(1.9);
    EXPECT_TRUE(bar.active_self()) << "2.8 s after the first call, 1.9 s after the second";
    run_seconds(0.2);
    EXPECT_FALSE(bar.active_self());
    run_seconds(3);
    EXPECT_FALSE(bar.active_self());
}

TEST_F(PanelManager, LoadingPanelRunsTheBarOfItsStateThenLoadsTheScene) {
    enter(content::kMenuScene);
    LoadingPanelController& panel = loading();
    Image& bar = *panel.SliderImage;
    // Must be set before the panel is activated, since enabling it picks the duration and target
    // scene from the state.
    panel.state = LoadingPanelController::State::GamePlay;
    panel.object().set_active(true);
    EXPECT_EQ(panel.Duration, 3);
    EXPECT_EQ(panel.sceneIndex, 2);
    EXPECT_EQ(bar.fill_amount(), 0);
    // Half of the 3 seconds gives a fill of 0.5. The next two waits bracket the end: no load at
    // 2.9 s, the gameplay scene at 3.1 s.
    run_seconds(1.5);
    EXPECT_NEAR(bar.fill_amount(), 0.5f, 0.02f) << "linear";
    run_seconds(1.4);
    EXPECT_EQ(world.scenes().active_index(), content::kMenuScene);
    run_seconds(0.2);
    EXPECT_EQ(world.scenes().active_index(), content::kGameplayScene);
}

// A sceneIndex of -1 means no scene to load: after 2 seconds the panel closes itself and opens the
// main menu in its place.
TEST_F(PanelManager, FromProfileShowsTheMainMenuInsteadOfLoading) {
    enter(content::kMenuScene);
    LoadingPanelController& panel = loading();
    panel.state = LoadingPanelController::State::FromProfile;
    panel.object().set_active(true);
    EXPECT_EQ(panel.Duration, 2);
    EXPECT_EQ(panel.sceneIndex, -1);
    run_seconds(1.9);
    EXPECT_TRUE(panel.object().active_self());
    run_seconds(0.2);
    EXPECT_FALSE(panel.object().active_self());
    EXPECT_TRUE(manager().MainMenu->active_self());
    // The active scene alone would not reveal a load that is queued but not yet done, so the
    // pending one is checked too.
    EXPECT_EQ(world.scenes().pending(), std::nullopt);
}

// Switching the panel off has to drop the running bar. The first one, 2 seconds long, is half full
// at 1 s; the restarted one takes 3 seconds from zero.
TEST_F(PanelManager, EachEnableRestartsTheBarWithTheStateCurrentThen) {
    enter(content::kMenuScene);
    LoadingPanelController& panel = loading();
    Image& bar = *panel.SliderImage;
    panel.state = LoadingPanelController::State::FromProfile;
    panel.object().set_active(true);
    run_seconds(1);
    EXPECT_NEAR(bar.fill_amount(), 0.5f, 0.02f);

    panel.object().set_active(false);
    panel.state = LoadingPanelController::State::GamePlay;
    panel.object().set_active(true);
    EXPECT_EQ(bar.fill_amount(), 0) << "back to empty at once";
    EXPECT_EQ(panel.Duration, 3);
    // That is 2.5 s after the first enable, past the first bar's end at 2 s, while the second
    // stands at 1.5 of 3, or 0.5.
    run_seconds(1.5);
    ASSERT_EQ(world.scenes().active_index(), content::kMenuScene)
        << "the first bar would have ended by now, loading the scene of the second";
    EXPECT_TRUE(panel.object().active_self());
    EXPECT_NEAR(bar.fill_amount(), 0.5f, 0.02f);
    run_seconds(1.6);
    EXPECT_EQ(world.scenes().active_index(), content::kGameplayScene);
}

TEST_F(PanelManager, OutOfRangeStateBehavesAsMainMenu) {
    // Starts in the gameplay scene, so that arriving in the menu scene is a visible change.
    enter(content::kGameplayScene);
    LoadingPanelController& panel = loading();
    // 7 matches no named state and falls back to the main menu's values, 8 seconds and scene 1.
    panel.state = static_cast<LoadingPanelController::State>(7);
    panel.object().set_active(true);
    EXPECT_EQ(panel.Duration, 8);
    EXPECT_EQ(panel.sceneIndex, 1);
    run_seconds(7.9);
    EXPECT_EQ(world.scenes().active_index(), content::kGameplayScene);
    run_seconds(0.2);
    EXPECT_EQ(world.scenes().active_index(), content::kMenuScene);
    EXPECT_EQ(world.scenes().active_name(), "MainMenu");
}

TEST_F(PanelManager, RateUsOpensTheStorePage) {
    enter(content::kMenuScene);
    std::vector<std::string> opened;
    // Captures the address instead of opening a page; returning true reports the open as
    // successful.
    world.device().set_url_opener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    manager().Rateusgame();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u) << opened[0];
}

}  // namespace
}  // namespace tg::test
