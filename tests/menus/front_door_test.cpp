// The menu scene's first-run panels, main menu and settings on the real scene, with the
// persistent audio manager and the simulated ad services behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/menu_focus.h"
#include "content/menu/front_parts.h"
#include "content/scenes.h"
#include "content/shared/links.h"
#include "content/startup/startup_scene.h"
#include "engine/install.h"
#include "level/audio_manager.h"
#include "level/ui_manager.h"
#include "menus/main_menu.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "settings/game_settings.h"
#include "support/run_for.h"

namespace tg::test {
namespace {

// Each test gets its own World, so prefs, logs and scenes never carry over from one test to the
// next. Tests store any presets first, then call enter_menu, and only then use ui() or press.
class FrontDoor : public ::testing::Test {
  protected:
    FrontDoor() {
        world.log().set_output_enabled(false);
        install_engine(world);
        content::register_scenes(world);
        // Replaces the device's link handling: each address goes into `opened` and true reports
        // success, so a test can compare the links asked for without a browser starting.
        world.device().set_url_opener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }

    // Enters the menu scene as a player who finished the profile (or with these presets).
    void enter_menu(bool profile_done = true) {
        // The four flags are stored before the scene loads, so the first-run panels count as
        // finished and the tests can start pressing buttons on the main menu.
        if (profile_done) {
            for (const char* key : {"PrivacyPolicy", "ProfilePanel", "AvatarPanel", "CountryPanel"})
                world.prefs().set_int(key, 1);
        }
        {
            // The inner braces end the build scope before the scene loads, so the persistent
            // objects are already in place when the menu starts.
            World::BuildScope scope(world);
            content::build_persistent_objects(world);
        }
        world.load_scene_now(content::kMenuScene);
        world.step();
    }

    // Resolves the path against each root in turn; the first root that has it wins. Objects that
    // are switched off are found too, which lets tests check that a selector or tick is hidden.
    Object& find(const std::string& path) {
        Object* o = nullptr;
        for (Object* root : world.roots()) {
            if (Transform* t = root->transform().find(path)) {
                o = &t->object();
                break;
            }
        }
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    UiManager& ui() { return *UiManager::instance; }
    void run_seconds(double s) { run_real_time(world, s); }

    // A tap at the button's centre, and the frame that delivers it.
    void press(Ref<Button> button) {
        // A button that is missing or hidden fails here instead of having its place tapped. The
        // assertion leaves only press(), so the calling test goes on with its next line.
        ASSERT_TRUE(button && button->object().active_in_hierarchy())
            << (button ? button->object().name() : std::string("no button"));
        const Vec2 at = button->object().get_component<RectTransform>()->screen_rect().center();
        // Down and Up are queued at the same point before the one step, so both reach the UI in a
        // single frame. The tap travels as pointer input and does not raise on_click directly.
        UiSystem::of(world).queue_pointer(PointerAction::Down, at);
        UiSystem::of(world).queue_pointer(PointerAction::Up, at);
        world.step();
    }
    void press(const std::string& path) {
        // Adds the path to any failure reported inside the other press, which knows only the
        // button.
        SCOPED_TRACE(path);
        press(find(path).get_component<Button>());
    }

    // Counts how often "Click" was started since the log began. Stop entries are left out so that
    // a sound that plays and ends counts once. The total keeps growing, so tests compare two
    // readings.
    int clicks() const {
        const auto& log = AudioSystem::of(const_cast<World&>(world)).play_log();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const AudioLogEntry& e) {
            return e.event != AudioEvent::Stop && e.clip == "Click";
        }));
    }
    // Searches the kept history for a piece of text. It works with output switched off in the
    // constructor, and tells only that a matching line exists, not how many there are.
    bool logged(std::string_view text) {
        for (const LogLine& line : world.log().history())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    World world;
    std::vector<std::string> opened;
};

TEST_F(FrontDoor, ReopenedPanelsRunEachHandlerOncePerPress) {
    enter_menu();
    // Three rounds of opening and closing come before the measured one. A handler added again at
    // each opening would have piled up by then, and the fourth press would play several Clicks
    // instead of one.
    for (int i = 0; i < 3; ++i) {
        press("MainMenu/ExitButton");
        press("GameExit/Card/NoButton");
        press("MainMenu/PrivacyButton");
        press("PrivacyPolicyPanel/Card/CloseButton");
    }
    int before = clicks();
    press("MainMenu/ExitButton");
    press("GameExit/Card/NoButton");
    EXPECT_EQ(clicks() - before, 2) << "one Click for Exit, one for No";
    EXPECT_TRUE(ui().MainMenu->active_self());

    press("MainMenu/RateUsButton");
    press("MainMenu/MoreGamesButton");
    const content::Links links = content::load_links(content::default_links_path()).links;
    // Compares the whole list in order, so a handler that ran twice would show up as an extra
    // entry. The expected addresses come from the same links file the game ships.
    EXPECT_EQ(opened, (std::vector<std::string>{links.store_rating, links.developer_page}));

    // The avatar panel, opened through the profile from the main menu, three times.
    for (int i = 0; i < 3; ++i) {
        press("MainMenu/ProfileButton");
        press("PlayerProfile/Card/CreateButton");
        press("AvatarSelection/Card/CreateButton");
        press("CountrySelection/Card/CreateButton");
        run_seconds(8);  // the loading panel, the countdown and the test interstitial
        // Each round has to end on the main menu, because the next one starts by pressing a button
        // there.
        ASSERT_TRUE(ui().MainMenu->active_self());
    }
    press("MainMenu/ProfileButton");
    press("PlayerProfile/Card/CreateButton");
    before = clicks();
    // The index in the button's name is the value stored: picture [2] writes 2 under
    // "SelectedMaleChar".
    press("AvatarSelection/Card/MaleCharacterImages[2]");
    EXPECT_EQ(clicks() - before, 1);
    EXPECT_EQ(world.prefs().get_int("SelectedMaleChar"), 2);
}

TEST_F(FrontDoor, TheCoinAdPaysOnceAndAFailedOneShowsTheBarForTwoSeconds) {
    enter_menu();
    // Nothing is loaded in the first frames: the request fails at once.
    press("MainMenu/WatchAdForCoinButton");
    // The failed request pays nothing and leaves the score at 100. The same 100 is the base of the
    // later check: 100 + 1000 = 1100.
    EXPECT_EQ(world.prefs().get_int("Score"), 100);
    ASSERT_TRUE(ui().RewardedAdNotAvailableBar->active_self());
    // The two waits close in on the two seconds from both sides: the bar is still up after 1.9 s
    // and gone after 1.9 + 0.2 = 2.1 s.
    run_seconds(1.9);
    EXPECT_TRUE(ui().RewardedAdNotAvailableBar->active_self());
    run_seconds(0.2);
    EXPECT_FALSE(ui().RewardedAdNotAvailableBar->active_self());

    // Once the ads have loaded, a watched one pays 1000 coins, once.
    run_seconds(15);
    press("MainMenu/WatchAdForCoinButton");
    // Long enough for the ad to finish and for a second payment to show: paying twice would leave
    // 2100 instead of 1100.
    run_seconds(40);
    EXPECT_EQ(world.prefs().get_int("Score"), 1100);
    EXPECT_EQ(find("MainMenu/Coins/ScoreText").get_component<Text>()->text(), "1100");
}

TEST_F(FrontDoor, AStoredAvatarOutsideThePicturesShowsAvatarZeroWithOneError) {
    // One value lies above its range and one below it: with 8 avatars the valid indices are 0 to
    // 7, with 12 flags 0 to 11, so both 99 and -3 must be turned down.
    world.prefs().set_int("SelectedMaleChar", 99);
    world.prefs().set_int("SelectedFlag", -3);
    enter_menu();
    auto* menu = ui().MainMenu->get_component<MainmenuHandler>();
    EXPECT_EQ(menu->DriverImage->sprite_name(), "Avatar0");
    EXPECT_TRUE(logged("The stored avatar 99 is none of the 8 avatars"));

    press("MainMenu/ProfileButton");
    press("PlayerProfile/Card/CreateButton");
    // Once the avatar panel has opened, the stored number itself is 0, not just the picture shown,
    // and the highlight agrees with it.
    EXPECT_EQ(world.prefs().get_int("SelectedMaleChar"), 0);
    EXPECT_TRUE(find("AvatarSelection/Card/MaleCharactersHighliters[0]").active_self());
    // Create on the avatar panel leads to the country panel, and the bad flag is checked after
    // that step.
    press("AvatarSelection/Card/CreateButton");
    EXPECT_EQ(world.prefs().get_int("SelectedFlag"), 0);
    EXPECT_TRUE(logged("The stored \"SelectedFlag\" -3 names none of the 12 choices"));
}

TEST_F(FrontDoor, SettingsStoreEachChoiceAndMuteMusicAndEffectsAtOnce) {
    enter_menu();
    press("MainMenu/SettingButton");
    world.step();
    AudioManager& audio = *AudioManager::instance;
    auto* settings = ui().SettingsPanel->get_component<GameSettings>();
    // With no choice stored, music shows as on, while the steering tick stays off even though
    // steering is what the Default button stores further down.
    EXPECT_EQ(settings->MusicButton->sprite_name(), "OnSprite");
    EXPECT_FALSE(settings->SteeringControlButtonTick->object().active_self());

    struct Case {
        const char* button;
        const char* key;
        // Null for the sound and vibration rows, where the loop checks only the stored value and
        // the button's picture.
        AudioSource* source;  // muted at once, or none
    };
    // The stored numbers run against their key names: 1 under "MusicPlaying" goes with OffSprite
    // and a muted source, 0 with sound. Reading the keys as plain "is on" flags would turn every
    // check below around.
    const Case toggles[] = {
        {"MusicButton", "MusicPlaying", audio.Music.get()},
        {"SFXButton", "SFXPlaying", audio.SFX.get()},
        {"SoundButton", "SoundsPlaying", nullptr},
        {"VibrationButton", "VibrationOn", nullptr},
    };
    for (const Case& c : toggles) {
        SCOPED_TRACE(c.button);
        // Read before the press, because the check afterwards is that the voice source has not
        // changed, whichever state it was in.
        const bool voice_muted = audio.VO && audio.VO->mute();
        press(std::string("SettingsPanel/Card/") + c.button);
        EXPECT_EQ(world.prefs().get_int(c.key), 1);
        EXPECT_EQ(find(std::string("SettingsPanel/Card/") + c.button)
                      .get_component<Button>()
                      ->sprite_name(),
                  "OffSprite");
        if (c.source) {
            EXPECT_TRUE(c.source->mute());
        }
        if (audio.VO) {
            EXPECT_EQ(audio.VO->mute(), voice_muted) << "voices wait for the next scene";
        }
        // The second press has to bring back 0 and the sound, which also leaves each switch as it
        // was for the next row.
        press(std::string("SettingsPanel/Card/") + c.button);
        EXPECT_EQ(world.prefs().get_int(c.key), 0);
        if (c.source) {
            EXPECT_FALSE(c.source->mute());
        }
    }
    press("SettingsPanel/Card/TiltControlButton");
    EXPECT_EQ(world.prefs().get_string("Controls"), "Tilt");
    EXPECT_TRUE(settings->TiltControlButtonTick->object().active_self());
    press("SettingsPanel/Card/LowGraphicsButton");
    EXPECT_EQ(world.prefs().get_string("Graphics"), "Low");
    EXPECT_EQ(stored_graphics_level(world.prefs()), GraphicsLevel::Low);
    // Turns music off again so that Default has a changed switch to reset; without this the
    // "MusicPlaying" check below would pass even if Default left it alone.
    press("SettingsPanel/Card/MusicButton");

    const int before = clicks();
    press("SettingsPanel/Card/DefaultButton");
    // This single press is expected to play two Clicks, unlike the one per press counted in the
    // panel test.
    EXPECT_EQ(clicks() - before, 2);
    // The odd spelling is the stored value itself, so it has to match letter for letter.
    EXPECT_EQ(world.prefs().get_string("Controls"), "Streering");
    EXPECT_EQ(world.prefs().get_string("Graphics"), "High");
    for (const char* key : {"MusicPlaying", "SoundsPlaying", "SFXPlaying", "VibrationOn"})
        EXPECT_EQ(world.prefs().get_int(key), 0) << key;
    EXPECT_FALSE(audio.Music->mute());
    EXPECT_TRUE(ui().MainMenu->active_self());
    EXPECT_FALSE(ui().SettingsPanel->active_self());
}

TEST_F(FrontDoor, TheSecondScreensControlChoiceReachesTheVehiclePackage) {
    // This screen keeps a number under "Controls", where the first settings panel stores text such
    // as "Tilt". Index 1 stands for Tilt and 2 for TouchButtons.
    world.prefs().set_int("Controls", 1);
    enter_menu();
    press("MainMenu/SettingButton");
    press("SettingsPanel/Card/MoreSettingsButton");
    EXPECT_EQ(VehicleSettings::of(world).control_scheme(), ControlScheme::Tilt)
        << "opening the screen applies the stored index";
    press("ControlsPanel/Card/ControlButtons[2]");
    EXPECT_EQ(VehicleSettings::of(world).control_scheme(), ControlScheme::TouchButtons);
    EXPECT_EQ(world.prefs().get_int("Controls"), 2);
    EXPECT_TRUE(find("ControlsPanel/Card/ControlButtonsSelectors[2]").active_self());
    EXPECT_FALSE(find("ControlsPanel/Card/ControlButtonsSelectors[1]").active_self());
    press("ControlsPanel/Card/GraphicButtons[0]");
    press("ControlsPanel/Card/SaveButton");
    EXPECT_EQ(world.prefs().get_int("GameGraphics"), 0);
    // Index 0 under "GameGraphics" reads back as Low, the same level the first panel stores as
    // text.
    EXPECT_EQ(stored_graphics_level(world.prefs()), GraphicsLevel::Low);
    EXPECT_TRUE(ui().MainMenu->active_self());
}

TEST_F(FrontDoor, KeysMoveAFocusOverTheTopPanelPressItAndGoBack) {
    enter_menu();
    app::MenuFocus focus(world);
    // Plays one key the way a frame would: handle it, step the world so panels can open or close,
    // then refresh so the focus follows what is now on top. Returns whether the focus used the
    // key.
    auto key = [&](const char* scancode) {
        const bool used = focus.key(scancode);
        world.step();
        focus.refresh();
        return used;
    };
    auto focused = [&] { return focus.focused() ? focus.focused()->name() : std::string(); };
    // Only the menu's own controls are reachable, top row first.
    std::vector<std::string> names;
    for (Control* c : focus.reachable()) names.push_back(c->name());
    EXPECT_EQ(names.front(), "WatchAdForCoinButton");
    EXPECT_EQ(names.size(), 9u);

    EXPECT_TRUE(key("Tab"));
    EXPECT_EQ(focused(), "WatchAdForCoinButton");
    Object* frame = world.find(app::MenuFocus::kFrameName);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->active_self()) << "the focus is drawn";
    key("Down");
    EXPECT_EQ(focused(), "RateUsButton");
    key("Left");
    EXPECT_EQ(focused(), "PlayButton");
    key("Left");
    EXPECT_EQ(focused(), "ProfileButton");

    // Escape on the main menu opens the exit panel; there the focus only reaches Yes and No.
    EXPECT_TRUE(key("Escape"));
    EXPECT_TRUE(ui().GameExit->active_self());
    EXPECT_FALSE(frame->active_self()) << "the framed button went with the menu";
    names.clear();
    for (Control* c : focus.reachable()) names.push_back(c->name());
    // The order matters as well as the names: the first Tab lands on Yes and the second on No, so
    // Return then declines the exit.
    EXPECT_EQ(names, (std::vector<std::string>{"YesButton", "NoButton"}));
    key("Tab");
    key("Tab");
    EXPECT_EQ(focused(), "NoButton");
    EXPECT_TRUE(key("Return"));
    EXPECT_TRUE(ui().MainMenu->active_self());
    EXPECT_FALSE(ui().GameExit->active_self());

    // A settings screen's way back is its Save button.
    press("MainMenu/SettingButton");
    EXPECT_TRUE(key("Escape"));
    EXPECT_TRUE(ui().MainMenu->active_self());
    EXPECT_FALSE(ui().SettingsPanel->active_self());
    // Two Escapes were pressed in this test, one on the main menu and one in settings, and neither
    // may ask the device to quit.
    EXPECT_FALSE(world.device().quit_requested());
}

TEST(GraphicsLevel, TheTextWinsThenTheIndexThenHigh) {
    World world;
    install_engine(world);
    // The steps build on one another in a single world: nothing stored gives High, index 1 gives
    // Medium, index 7 is out of range and gives High again, and the text "Low" then wins while the
    // 7 is still stored.
    EXPECT_EQ(stored_graphics_level(world.prefs()), GraphicsLevel::High);
    world.prefs().set_int("GameGraphics", 1);
    EXPECT_EQ(stored_graphics_level(world.prefs()), GraphicsLevel::Medium);
    world.prefs().set_int("GameGraphics", 7);
    EXPECT_EQ(stored_graphics_level(world.prefs()), GraphicsLevel::High);
    world.prefs().set_string("Graphics", "Low");
    EXPECT_EQ(stored_graphics_level(world.prefs()), GraphicsLevel::Low);
}

TEST(MenuLinks, OnlyWebLinksAreKept) {
    const auto dir = std::filesystem::temp_directory_path() / "tg-links-test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "links.json";
    {
        // The stream lives in its own block so that the file is flushed and closed before
        // load_links reads it.
        std::ofstream out(file);
        out << R"J({"store_rating": "https://example.com/rate", "developer_page": "javascript:alert(1)",
                   "other_game": "file:///etc/passwd", "privacy_policy": 7})J";
    }
    const content::LinksResult result = content::load_links(file);
    EXPECT_EQ(result.links.store_rating, "https://example.com/rate");
    EXPECT_EQ(result.links.developer_page, "");
    EXPECT_EQ(result.links.other_game, "");
    EXPECT_EQ(result.links.privacy_policy, "");
    // The bad ones are a script link, a file link and a number in place of text; the fourth error
    // is for a key the file leaves out. Each rejected link stays empty while the good one is still
    // kept.
    EXPECT_EQ(result.errors.size(), 4u) << "three bad links and one missing";
    std::filesystem::remove_all(dir);

    const content::LinksResult shipped = content::load_links(content::default_links_path());
    // The links file that comes with the game has to load without a single error.
    EXPECT_TRUE(shipped.errors.empty());
}

}  // namespace
}  // namespace tg::test
