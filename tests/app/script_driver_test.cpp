// The script driver: parsing, path addressing, presses through the real hit-testing, and the
// messages and exit codes of failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script_driver.h"
#include "content/startup/audio_content.h"
#include "engine/install.h"
#include "level/audio_manager.h"
#include "platform/input.h"
#include "platform/script_hooks.h"
#include "platform/ui.h"

namespace tg::app {
namespace {

TEST(ScriptParser, BadLinesNameTheirLineAndWhatIsWrong) {
    struct Case {
        const char* text;
        // The start of the expected message. Some messages continue with further detail that is
        // not checked here.
        const char* error;
    };
    const Case cases[] = {
        {"frames 1\npresss A", "s.script:2: unknown command \"presss\""},
        {"frames", "s.script:1: missing N"},
        {"frames -1", "s.script:1: N must be a whole number of 0 or more, got \"-1\""},
        {"wait soon", "s.script:1: S must be a number, got \"soon\""},
        {"wait-until visible A 1", "s.script:1: expected active, inactive or ads-idle"},
        {"press A//B", "s.script:1: \"A//B\" is not a path of names joined by '/'"},
        {"press A B", "s.script:1: unexpected \"B\" at the end"},
        {"key horn pressed", "s.script:1: expected down or up, got \"pressed\""},
        {"key throtle down",
         "s.script:1: unknown key \"throtle\" (brake, horn, left, right, throttle)"},
        {"expect pref Score lots",
         "s.script:1: VALUE must be a 32-bit integer, text:..., or absent"},
        {"expect pref Score 99999999999", "s.script:1: VALUE must be a 32-bit integer"},
        {"expect ad interstitial", "s.script:1: expected: expect ad FORMAT shown"},
        {"expect colour A red", "s.script:1: unknown expectation \"colour\""},
        {"expect text A \"open", "s.script:1: a quote is not closed"},
        {"dump everything", "s.script:1: expected prefs, tree or log"},
    };
    for (const Case& c : cases) {
        ParsedScript parsed = parse_script(c.text, "s.script");
        // A result of 0 from rfind with position 0 means that the error begins with the expected
        // text, including the script name and the line number.
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.text << " -> " << parsed.error;
    }
}

TEST(ScriptParser, CommentsQuotesAndTexts) {
    ParsedScript parsed = parse_script(
        "# a comment\n"
        "  \n"
        "expect text Panel/Title   Hello  world  # trailing comment\n"
        "expect text Title \"  spaced # not a comment \"\n"
        "expect text Title \"\"\n"
        "expect pref Name text:Ann Lee\n"
        "expect pref Score -5\n"
        "expect pref Gone absent\n"
        "expect log \"###AdsController### Banner\"\n"
        "drag Wheel -40 12.5\n",
        "s.script");
    ASSERT_EQ(parsed.error, "");
    const auto& c = parsed.script.commands;
    // Comment lines and blank lines give no command, so ten lines of input become eight commands.
    ASSERT_EQ(c.size(), 8u);
    // Skipped lines still count towards the line number, so that an error points at the right
    // place in the script.
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].path, "Panel/Title");
    // Unquoted text loses the spaces around it and the trailing comment, but keeps the double
    // space between its words.
    EXPECT_EQ(c[0].text, "Hello  world");
    // Inside quotes the outer spaces stay and '#' does not start a comment.
    EXPECT_EQ(c[1].text, "  spaced # not a comment ");
    EXPECT_EQ(c[2].text, "");
    EXPECT_EQ(c[3].pref, Prefs::Value(std::string("Ann Lee")));
    EXPECT_EQ(c[4].pref, Prefs::Value(-5));
    // An expected "absent" is stored as an empty optional, so it differs from an expected 0 or an
    // empty text.
    EXPECT_EQ(c[5].pref, std::nullopt);
    EXPECT_EQ(c[6].text, "###AdsController### Banner");
    EXPECT_EQ(c[7].number, -40);
    EXPECT_EQ(c[7].number2, 12.5);
}

// A small screen: a panel with two buttons, one of them covered, and a hidden dialog.
class Driver : public ::testing::Test {
  protected:
    Driver() {
        // The engine's systems go in first, because the hooks and input state used by the tests
        // are looked up in this world.
        install_engine(world);
        Object& canvas = world.create_object("Canvas");
        canvas.add_component<Canvas>();
        Object& menu = rect("MainMenu", canvas, {0, 0}, {1920, 1080});
        play = &button("PlayButton", menu, {-400, 0});
        button("CoveredButton", menu, {400, 0});
        // The cover has the same position as the covered button, is larger (600 x 600 against 300
        // x 120) and is created after it. It therefore lies on top and takes the press. The play
        // button, 800 units to the left, stays clear.
        rect("Cover", menu, {400, 0}, {600, 600}).add_component<Image>();
        Object& dialog = rect("Dialog", canvas, {0, 0}, {800, 400});
        button("Ok", dialog, {0, 0});
        // The "Ok" button itself stays active; it is hidden through its parent alone. That lets
        // the tests check that the message names the inactive parent.
        dialog.set_active(false);
        rect("Label", menu, {0, 300}, {400, 100}).add_component<Text>().set_text("Hi there");
        rect("Other", canvas, {0, 0}, {10, 10});
        // A second "Label" under another parent makes the bare name ambiguous, while "Other/Label"
        // and "MainMenu/Label" still single one out.
        rect("Label", *world.find("Other"), {0, 0}, {10, 10});
        // Counts clicks in a preference, so that a script can check with "expect pref Plays" how
        // many presses arrived.
        play->on_click.add(
            [this] { world.prefs().set_int("Plays", world.prefs().get_int("Plays") + 1); });
    }

    Object& rect(std::string name, Object& parent, Vec2 pos, Vec2 size) {
        Object& o = world.create_object(std::move(name), &parent);
        o.add_component<RectTransform>().place(pos, size);
        return o;
    }
    Button& button(std::string name, Object& parent, Vec2 pos) {
        Object& o = rect(std::move(name), parent, pos, {300, 120});
        o.add_component<Image>();
        return o.add_component<Button>();
    }

    // Runs a script; returns its exit code and keeps what it printed.
    int run(std::string_view text) {
        ParsedScript parsed = parse_script(text, "t.script");
        EXPECT_EQ(parsed.error, "");
        // Output of an earlier run is cleared, so failure() speaks of the latest script alone.
        out.str({});
        err.str({});
        // A new driver is made for each run, but the world is shared. Preferences, held keys and
        // elapsed time carry over from one script to the next within a test.
        return ScriptDriver(world, out, err).run(parsed.script);
    }
    std::string failure() { return err.str(); }

    World world;
    Button* play = nullptr;
    std::ostringstream out, err;
};

TEST_F(Driver, PathsMatchDescendantsAtAnyDepthAndNameCandidates) {
    // The button is a grandchild of the canvas, below "MainMenu". A step in a path may thus skip
    // levels and match any descendant.
    EXPECT_EQ(resolve_path(world, "Canvas/PlayButton").object, &play->object());
    EXPECT_EQ(resolve_path(world, "PlayButton").object, &play->object());
    EXPECT_EQ(resolve_path(world, "Other/Label").object->parent()->name(), "Other");

    // An ambiguous name gives no object rather than the first match, and the error lists the full
    // path of each candidate.
    PathMatch ambiguous = resolve_path(world, "Label");
    EXPECT_EQ(ambiguous.object, nullptr);
    EXPECT_NE(ambiguous.error.find("2 objects match (Canvas/MainMenu/Label, Canvas/Other/Label)"),
              std::string::npos)
        << ambiguous.error;
    // The error names the part of the path that failed and the children found at that point, which
    // helps with a misspelt name.
    PathMatch missing = resolve_path(world, "MainMenu/Start");
    EXPECT_NE(missing.error.find("no object named \"Start\" under \"MainMenu\" (its children: "
                                 "PlayButton, CoveredButton, Cover, Label)"),
              std::string::npos)
        << missing.error;
    EXPECT_NE(resolve_path(world, "Nowhere").error.find("top-level objects: Canvas"),
              std::string::npos);
}

TEST_F(Driver, PressGoesThroughHitTestingAndTheFrameLoop) {
    // Two presses in a row must give two clicks, so a press has to be released before the next one
    // begins.
    EXPECT_EQ(run("press PlayButton\npress PlayButton\nexpect pref Plays 2\n"), 0) << failure();
    EXPECT_NE(out.str().find("every expectation held"), std::string::npos);

    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"press Ok",
         "t.script:1: expected Ok to be pressable, got inactive (its parent \"Dialog\" is "
         "inactive)"},
        {"press CoveredButton",
         "t.script:1: expected CoveredButton to be pressable, got blocked by "
         "Canvas/MainMenu/Cover"},
        {"press Cover",
         "t.script:1: expected Cover to be pressable, got an object that takes no clicks"},
        {"press Label", "t.script:1: expected an object at Label, got \"Label\" is ambiguous"},
    };
    for (const Case& c : cases) {
        // Exit code 1 stands for a script that was understood but whose expectation or action
        // failed.
        EXPECT_EQ(run(c.script), 1) << c.script;
        EXPECT_EQ(failure().rfind(c.message, 0), 0u) << failure();
    }
    play->set_interactable(false);
    // The extra frame on the first line shows that the error carries the number of the failing
    // command, not of the script's start.
    EXPECT_EQ(run("frames 1\npress PlayButton"), 1);
    EXPECT_EQ(failure(), "t.script:2: expected PlayButton to be pressable, got not interactable\n");
    // Still the two clicks of the first script: none of the refused presses reached the button.
    EXPECT_EQ(world.prefs().get_int("Plays"), 2);
}

TEST_F(Driver, ExpectationsReportWhatTheyFound) {
    world.prefs().set_string("Name", "Ann");
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"expect pref Name text:Bob", "t.script:1: expected pref Name text:Bob, got text:Ann"},
        {"expect pref Name 3", "t.script:1: expected pref Name 3, got text:Ann"},
        {"expect pref Score absent\nexpect pref Score 0",
         "t.script:2: expected pref Score 0, got absent"},
        {"expect text MainMenu/Label Hello",
         "t.script:1: expected text \"Hello\" at MainMenu/Label, got \"Hi there\""},
        {"expect active Dialog", "t.script:1: expected Dialog to be active, got inactive"},
        {"expect inactive PlayButton",
         "t.script:1: expected PlayButton to be inactive, got active"},
        {"expect scene 2", "t.script:1: expected scene 2, got scene -1"},
        {"expect timescale 0", "t.script:1: expected time scale 0, got 1"},
        {"expect log never written",
         "t.script:1: expected a log line containing \"never written\", got"},
        {"expect sprite PlayButton Shiny",
         "t.script:1: expected sprite Shiny at PlayButton, got none"},
        {"wait-until active Dialog 0.5",
         "t.script:1: expected Dialog to be active within 0.5 s, got inactive"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script), 1) << c.script;
        EXPECT_EQ(failure().rfind(c.message, 0), 0u) << failure();
    }
    // The same kinds of expectation, now true. "Ok" counts as inactive because of its parent, and
    // a wait with a limit of 0 s succeeds when its condition already holds.
    EXPECT_EQ(run("expect pref Name text:Ann\nexpect text MainMenu/Label Hi there\n"
                  "expect inactive Ok\nexpect timescale 1\nwait 1\nwait-until inactive Ok 0"),
              0)
        << failure();
}

TEST_F(Driver, WaitCountsRealSecondsAndWaitUntilStopsEarly) {
    // With game time frozen, a wait that counted scaled seconds would not end.
    world.time().set_time_scale(0);
    double before = world.time().real_time();
    EXPECT_EQ(run("wait 2"), 0);
    EXPECT_NEAR(world.time().real_time() - before, 2, 1e-6);
    EXPECT_EQ(world.time().time(), 0) << "game time follows the time scale";

    world.find_including_inactive("Dialog")->set_active(true);
    // The start time is read again because the wait above moved real time on by 2 s. The
    // comparison below is exact, as a condition that is already true must not run a frame.
    before = world.time().real_time();
    EXPECT_EQ(run("wait-until active Dialog 5"), 0);
    EXPECT_EQ(world.time().real_time(), before) << "already true: no frame needed";
}

TEST_F(Driver, HooksAnswerNotAvailableUntilFilledIn) {
    // A build whose ad services fill in no hooks.
    ScriptHooks& empty = ScriptHooks::of(world);
    // A null hook means "not available". These three are cleared by hand because installing the
    // engine fills them in; the autopilot and teleport hooks are still empty at this point.
    empty.ad_fault = nullptr;
    empty.shown_ads = nullptr;
    empty.app_state = nullptr;
    for (const char* line :
         {"autopilot on", "teleport PlayButton", "ad load-error interstitial",
          "wait-until ads-idle 3", "expect ad interstitial shown", "app background"}) {
        // A command without its hook gives code 2, the same as a script that cannot be parsed, and
        // not the 1 of a failed expectation.
        EXPECT_EQ(run(line), 2) << line;
        EXPECT_NE(failure().find("is not available in this build yet"), std::string::npos)
            << failure();
    }
    EXPECT_EQ(run("screenshot shot.png"), 0) << "headless: skipped with a note";
    EXPECT_EQ(run("expect sound Click"), 1);
    EXPECT_EQ(failure(), "t.script:1: expected sound Click, got no audio manager in the game\n");

    std::vector<std::string> sounds;
    ScriptHooks& hooks = ScriptHooks::of(world);
    // The driver asks for the list of started sounds anew, so `sounds` can grow between scripts
    // and the additions are seen.
    hooks.started_sounds = [&] { return sounds; };
    // A hook that returns a message has run and failed. The driver reports the text as a failed
    // command with code 1, unlike a hook that is not set.
    hooks.autopilot = [](bool) -> HookError { return "no player truck in this scene"; };
    sounds = {"Click", "BGMM"};
    // Sounds are matched in order. Finding "BGMM" uses up everything before it, so the earlier
    // "Click" no longer counts and the second line finds nothing.
    EXPECT_EQ(run("expect sound BGMM\nexpect sound Click"), 1);
    EXPECT_EQ(failure(),
              "t.script:2: expected sound Click since the previous expect sound, got no sound\n");
    sounds.push_back("Click");
    EXPECT_EQ(run("expect sound Click"), 0);
    EXPECT_EQ(run("autopilot on"), 1);
    EXPECT_EQ(failure(),
              "t.script:1: expected autopilot to succeed, got no player truck in this scene\n");
}

TEST_F(Driver, SoundsAreThoseTheAudioManagerStarted) {
    AudioManager& audio = content::build_audio_manager(world);
    world.step();  // the manager reads its mute keys on its first frame
    audio.PlaySound("Click");
    audio.PlaySound("BGMM");
    audio.PlaySound("BGM");  // skipped: the music source is busy
    EXPECT_EQ(run("expect sound BGMM\nexpect sound Click"), 1);
    EXPECT_EQ(failure(),
              "t.script:2: expected sound Click since the previous expect sound, got no sound\n");
    // This run has a new driver, which starts again at the beginning of the list; that is why the
    // message names both sounds. The skipped "BGM" is not among them, since a request that did not
    // start playback is not recorded.
    EXPECT_EQ(run("expect sound BGM"), 1);
    EXPECT_EQ(failure(),
              "t.script:1: expected sound BGM since the previous expect sound, got Click, BGMM\n");
}

TEST_F(Driver, KeysReachTheInputStateOnTheNextFrame) {
    // The key command needs the following frame before the input state shows it. The key then
    // stays down after the script has ended, until the next script lets it go.
    EXPECT_EQ(run("key throttle down\nframes 1"), 0);
    EXPECT_TRUE(Input::of(world).key("throttle"));
    EXPECT_EQ(run("key throttle up\nframes 1"), 0);
    EXPECT_FALSE(Input::of(world).key("throttle"));
}

}  // namespace
}  // namespace tg::app

namespace tg::app {
namespace {

TEST(ScriptFlag, ExitCodesOfTheGame) {
    const char* exe = std::getenv("TRUCKGAME_EXE");
    if (!exe) GTEST_SKIP() << "TRUCKGAME_EXE not set";
    // Named after the process id, so that test runs going on together do not overwrite each
    // other's scripts.
    auto dir = std::filesystem::temp_directory_path() / ("tg-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto run = [&](const std::string& name, const std::string& text,
                   const std::string& flags = "") {
        std::filesystem::path script = dir / name;
        // Without text no file is written, which lets the directory case below pass its own path.
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before the game reads it.
        if (!text.empty()) std::ofstream(script) << text;
        // The game's data goes into a subdirectory, apart from the scripts. It is shared by the
        // runs, which is possible because each one ends before the next begins.
        std::string cmd = std::string(exe) + " --headless --data-dir " + (dir / "data").string() +
                          flags + " --script " + script.string() + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("pass.script", "frames 2\nexpect timescale 1\n"), 0);
    EXPECT_EQ(run("fail.script", "frames 2\nexpect timescale 0\n"), 1);
    // The second line does not parse, so the code is 2, although the line before it is valid.
    EXPECT_EQ(run("bad.script", "frames 2\nframes two\n"), 2);
    std::filesystem::create_directory(dir / "a_directory");
    EXPECT_EQ(run("a_directory", ""), 2) << "a directory is no script";
    // The script asks for 100000 frames but is cut off after 5. Its expectation is not reached,
    // and this counts as a failure, not as a pass.
    EXPECT_EQ(run("capped.script", "frames 100000\nexpect timescale 1\n", " --frames 5"), 1)
        << "--frames caps a script";
    // Three frames fit under the cap of 5, so the limit does not disturb a script that ends in
    // time.
    EXPECT_EQ(run("within.script", "frames 3\nexpect timescale 1\n", " --frames 5"), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tg::app
