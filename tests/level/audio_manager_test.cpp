/*
 * Checks how the audio manager turns sound names into playback, muting and volume. The fixture
 * builds a manager whose child sources carry the names of its fields, and the tests call it by
 * sound name, then read the world's play log and the state of the sources. Time moves only when a
 * test steps the world, so calls made without a step between them fall in the same frame and
 * overlap. The clip lengths and the frame rate together decide what still sounds at each check.
 */
#include "level/audio_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/install.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace tg {
namespace {

// The length is in seconds. The waits in the tests are chosen around the 0.5 default: after 0.2 s
// such a clip still sounds, after 0.6 s it is over.
AudioClipPtr make_clip(std::string name, double length = 0.5) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->length = length;
    return clip;
}

// A manager with its eight sources and clips of known lengths, at 10 frames per second.
class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        install_engine(world);
        // One step is now 0.1 s. seconds() relies on this, so the two must change together.
        world.device().set_target_frame_rate(10);
        manager = &build("AudioManager");
    }

    // Can be called again for a further manager in the same world. The child names must equal the
    // field names, because the play log and the mute rows identify a source by its object's name.
    // The world owns the result.
    AudioManager& build(const std::string& name) {
        World::BuildScope scope(world);
        Object& root = world.create_object(name);
        auto& m = root.add_component<AudioManager>();
        auto source = [&](const char* source_name) {
            return Ref<AudioSource>(
                world.create_object(source_name, &root).add_component<AudioSource>());
        };
        m.Music = source("Music");
        m.SFX = source("SFX");
        m.VO = source("VO");
        m.DirectionalVO = source("DirectionalVO");
        m.RainAndDayAudioSource = source("RainAndDayAudioSource");
        m.Horn = source("Horn");
        m.Thunder = source("Thunder");
        m.Indicator = source("Indicator");
        m.BGM = make_clip("BGM", 2);
        m.BGMM = make_clip("BGMM", 2);
        // Both names begin with "BGM2_", so a test can recognise a random pick without knowing
        // which one it was.
        m.BGM2 = {make_clip("BGM2_0", 2), make_clip("BGM2_1", 2)};
        m.HornClip = {make_clip("Horn0"), make_clip("Horn1"), make_clip("Horn2")};
        m.audioClips = {make_clip("AngryVO0"), make_clip("AngryVO1")};
        m.WrongDirection = make_clip("WrongDirection");
        m.ThunderSound = make_clip("Thunder");
        m.RainSound = make_clip("Rain");
        m.DaySound = make_clip("Day");
        m.EngineStart = make_clip("EngineStart");
        m.IndicatorClip = make_clip("Indicator");
        // Shorter than the other clips, so a wait of 0.2 s frees the SFX source again.
        m.ButtonClick = make_clip("Click", 0.1);
        m.ErrorBeep = make_clip("ErrorBeep");
        m.ShutterUp = make_clip("ShutterUp");
        m.Applause = make_clip("Applause");
        // "TurnLeft" stands on both sides of another entry, which shows that the lookup goes on
        // after its first match.
        m.DirectionalVOClip = {{"TurnLeft", make_clip("TurnLeftA")},
                               {"DriveSafe", make_clip("DriveSafe")},
                               {"TurnLeft", make_clip("TurnLeftB")}};
        return m;
    }

    void seconds(double s) {
        // Adding 0.5 rounds to the nearest frame: 0.6 s gives 6.5, cut to 6 steps. Without it, a
        // product that falls just below a whole number would lose a frame.
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i) world.step();
    }
    const std::vector<AudioLogEntry>& log() { return AudioSystem::of(world).play_log(); }
    // The log belongs to the world and not to one manager, so sources of the same name under a
    // second manager would be counted too.
    std::size_t entries_for(const std::string& source) {
        std::size_t n = 0;
        for (const auto& e : log()) n += e.source == source;
        return n;
    }

    World world;
    AudioManager* manager = nullptr;
};

// How a sound name behaves when it is played twice in a row.
enum class Repeat {
    Overlaps,      // plays once each time, even over itself
    Skipped,       // the second is skipped while the first still sounds
    StartsOver,    // the source starts its clip again
    KeepsPlaying,  // the second does not touch the running clip
};

// One sound name given to PlaySound, with what the play log must show for it.
struct PlayRow {
    const char* name;
    const char* source;
    const char* clip;  // the clip's name, or a prefix of the clips picked at random
    AudioEvent event;
    Repeat repeat;
    // Compared with the loop flag in the log entry of the first play.
    bool loops;
};

// The looping rows are the ones that start over, and the two music rows keep playing. A sound
// without a row here is not covered by the table test.
const PlayRow kPlayRows[] = {
    {"Horn", "Horn", "Horn", AudioEvent::OneShot, Repeat::Skipped, false},
    {"AngryVO", "VO", "AngryVO", AudioEvent::OneShot, Repeat::Skipped, false},
    {"WrongDirection", "VO", "WrongDirection", AudioEvent::OneShot, Repeat::Skipped, false},
    {"Rain", "RainAndDayAudioSource", "Rain", AudioEvent::Play, Repeat::StartsOver, true},
    {"Day", "RainAndDayAudioSource", "Day", AudioEvent::Play, Repeat::StartsOver, true},
    {"Thunder", "Thunder", "Thunder", AudioEvent::OneShot, Repeat::Skipped, false},
    {"EngineStart", "VO", "EngineStart", AudioEvent::OneShot, Repeat::Overlaps, false},
    {"Indicator", "Indicator", "Indicator", AudioEvent::Play, Repeat::StartsOver, true},
    {"BGM", "Music", "BGM", AudioEvent::Play, Repeat::KeepsPlaying, false},
    {"BGMM", "Music", "BGMM", AudioEvent::Play, Repeat::KeepsPlaying, false},
    {"Click", "SFX", "Click", AudioEvent::OneShot, Repeat::Overlaps, false},
    {"ErrorBeep", "SFX", "ErrorBeep", AudioEvent::OneShot, Repeat::Skipped, false},
    {"ShutterUp", "SFX", "ShutterUp", AudioEvent::OneShot, Repeat::Skipped, false},
    {"Applause", "SFX", "Applause", AudioEvent::OneShot, Repeat::Skipped, false},
};

TEST_F(AudioManagerTest, EachPlayRowUsesItsSourceAndClipAndBlocksAsTheTableSays) {
    for (const PlayRow& row : kPlayRows) {
        SCOPED_TRACE(row.name);
        // Rain, Day and Indicator loop and would never end by themselves, so they are stopped
        // before the next row. Otherwise Day would find its source still busy with Rain.
        manager->StopSound("All");
        seconds(1);  // every clip of the fixture has ended
        // With the log emptied, any entry found below comes from this row.
        AudioSystem::of(world).clear_play_log();

        manager->PlaySound(row.name);
        ASSERT_FALSE(log().empty());
        // A copy, because the second play may grow the log and leave a reference into it dangling.
        const AudioLogEntry first = log().back();
        EXPECT_EQ(first.source, row.source);
        // rfind with position 0 tests for a prefix: "Horn2" against "Horn" gives 0, while a clip
        // that starts differently gives npos.
        EXPECT_EQ(first.clip.rfind(row.clip, 0), 0u) << first.clip;
        EXPECT_EQ(first.event, row.event);
        EXPECT_EQ(first.loop, row.loops);

        seconds(0.2);  // still sounding
        const std::size_t before = entries_for(row.source);
        manager->PlaySound(row.name);
        const std::size_t added = entries_for(row.source) - before;
        switch (row.repeat) {
            case Repeat::Overlaps:
                EXPECT_EQ(added, 1u);
                break;
            case Repeat::Skipped:
                EXPECT_EQ(added, 0u);
                break;
            case Repeat::KeepsPlaying:
                EXPECT_EQ(added, 0u);
                break;
            case Repeat::StartsOver:
                // At least one, so a restart may leave more than one entry. The last of them is
                // checked after the switch.
                EXPECT_GE(added, 1u);
                break;
        }
        // If the second play added nothing, the newest entry must still be the first one's. If it
        // did, the newest must be of the row's kind, so a restart has to end in Play.
        EXPECT_EQ(log().back().event, added ? row.event : first.event);
    }
}

TEST_F(AudioManagerTest, BlockedSoundsPlayAgainOnceTheSourceIsQuiet) {
    manager->PlaySound("Applause");
    seconds(0.6);  // the 0.5 s applause is over
    manager->PlaySound("Applause");
    EXPECT_EQ(entries_for("SFX"), 2u);
}

// The block depends on the source and not on the clip: applause is held back by a click because
// both use SFX. The three entries are click, applause, click.
TEST_F(AudioManagerTest, ClickPlaysOverApplauseButApplauseWaitsForClick) {
    manager->PlaySound("Click");
    manager->PlaySound("Applause");  // the click still sounds: skipped
    EXPECT_EQ(entries_for("SFX"), 1u);
    seconds(0.2);
    manager->PlaySound("Applause");
    manager->PlaySound("Click");  // over the applause
    ASSERT_EQ(entries_for("SFX"), 3u);
    EXPECT_EQ(log().back().clip, "Click");
}

// No frame passes in the loop, so the first horn and voice never end and the later calls are
// skipped. If the picks are even, 30 draws miss one of the three horns about twice in 100,000
// runs.
TEST_F(AudioManagerTest, RandomPicksAreStoredEvenWhenTheSoundIsSkipped) {
    std::set<int> horn_picks, voice_picks;
    for (int i = 0; i < 30; ++i) {
        manager->PlaySound("Horn");
        manager->PlaySound("AngryVO");
        horn_picks.insert(manager->Hornindex);
        voice_picks.insert(manager->VOindex);
    }
    EXPECT_EQ(entries_for("Horn"), 1u);  // all but the first press were skipped
    EXPECT_EQ(entries_for("VO"), 1u);
    EXPECT_EQ(horn_picks, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(voice_picks, (std::set<int>{0, 1}));
}

// A random pick needs at least one clip, so the manager has to handle an empty list before it
// indexes into it.
TEST_F(AudioManagerTest, EmptyListsPlayNothing) {
    manager->HornClip.clear();
    manager->audioClips.clear();
    manager->BGM2.clear();
    manager->PlaySound("Horn");
    manager->PlaySound("AngryVO");
    manager->MusicChange();
    EXPECT_TRUE(log().empty());
}

TEST_F(AudioManagerTest, MenuMusicIsNotReplacedByGameplayMusic) {
    manager->PlaySound("BGMM");
    manager->PlaySound("BGM");
    EXPECT_EQ(manager->Music->clip()->name, "BGMM");
    manager->MusicChange();  // switches whatever plays
    EXPECT_EQ(manager->Music->clip()->name.rfind("BGM2_", 0), 0u);
    EXPECT_TRUE(manager->Music->is_playing());
}

TEST_F(AudioManagerTest, IndicatorStartsOverAndKeepsLooping) {
    manager->PlaySound("Indicator");
    seconds(0.3);
    manager->PlaySound("Indicator");
    // The position was about 0.3 s before the second call, so near zero means the clip was started
    // again.
    EXPECT_NEAR(manager->Indicator->time(), 0, 1e-9);
    // Six times the length of the 0.5 s clip, which only a looping source outlasts.
    seconds(3);
    EXPECT_TRUE(manager->Indicator->is_playing());
}

TEST_F(AudioManagerTest, StopRowsAndTheListener) {
    manager->PlaySound("BGM");
    manager->PlaySound("Rain");
    manager->PlaySound("Click");
    manager->StopSound("BGM");
    EXPECT_FALSE(manager->Music->is_playing());
    EXPECT_TRUE(manager->RainAndDayAudioSource->is_playing());

    // The name is spelled this way on both the stop and the play side. It sets the volume of the
    // listener, 0 on stop and 1 on play.
    manager->StopSound("AudioListner");
    EXPECT_FLOAT_EQ(AudioSystem::of(world).listener_volume(), 0);
    manager->StopSound("All");
    manager->PlaySound("AudioListner");
    EXPECT_FLOAT_EQ(AudioSystem::of(world).listener_volume(), 1);
    // Rain was still looping after the "BGM" stop, so its silence is the work of "All".
    for (auto* s : {&manager->RainAndDayAudioSource, &manager->SFX, &manager->Music}) {
        EXPECT_FALSE((*s)->is_playing());
    }
}

// The sources a name must mute. Those not listed must stay audible.
struct MuteRow {
    const char* name;
    std::vector<const char*> muted;
};

TEST_F(AudioManagerTest, MuteRowsSetExactlyTheirSources) {
    const MuteRow rows[] = {
        {"BGM", {"Music"}},
        {"Sounds", {"VO", "DirectionalVO"}},
        {"SFX", {"SFX", "RainAndDayAudioSource", "Horn", "Thunder", "Indicator"}},
        {"sfx", {}},  // names are exact
    };
    for (const MuteRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh manager, because mutes set by an earlier row would still be in
        // force.
        AudioManager& m = build(std::string("Manager") + row.name);
        m.MuteAudioSource(row.name, true);
        for (Object* child : m.object().children()) {
            bool expected = false;
            for (const char* name : row.muted) expected |= child->name() == name;
            EXPECT_EQ(child->get_component<AudioSource>()->mute(), expected) << child->name();
        }
    }
}

TEST_F(AudioManagerTest, MuteKeysAreReadWhenItStartsAndNeverAgain) {
    world.prefs().set_int("MusicPlaying", 1);
    // Despite the key names, a nonzero value mutes, and 7 does so just as 1 does. "SoundsPlaying"
    // is left unset, which keeps both voice sources audible.
    world.prefs().set_int("SFXPlaying", 7);
    world.step();  // first frame: the manager starts
    EXPECT_TRUE(manager->Music->mute());
    EXPECT_FALSE(manager->VO->mute());
    EXPECT_FALSE(manager->DirectionalVO->mute());
    for (auto* s : {&manager->SFX, &manager->RainAndDayAudioSource, &manager->Horn,
                    &manager->Thunder, &manager->Indicator}) {
        EXPECT_TRUE((*s)->mute());
    }

    // Both keys are turned round, so a manager that read them again would unmute its music and
    // mute its voice.
    world.prefs().set_int("MusicPlaying", 0);
    world.prefs().set_int("SoundsPlaying", 1);
    seconds(1);
    EXPECT_TRUE(manager->Music->mute());
    EXPECT_FALSE(manager->VO->mute());

    // A manager that starts later reads the keys as they are then, and becomes the instance.
    AudioManager& newer = build("NewerManager");
    world.step();
    EXPECT_EQ(AudioManager::instance.get(), &newer);
    EXPECT_FALSE(newer.Music->mute());
    EXPECT_TRUE(newer.VO->mute());
}

// The entries play in list order, and the second is not held back although the first still sounds.
TEST_F(AudioManagerTest, DirectionPromptsPlayEveryEntryOfTheName) {
    manager->PlayDirectionVO("TurnLeft");
    ASSERT_EQ(entries_for("DirectionalVO"), 2u);
    EXPECT_EQ(log()[0].clip, "TurnLeftA");
    EXPECT_EQ(log()[1].clip, "TurnLeftB");
    manager->PlayDirectionVO("KeepRight");  // no such entry
    EXPECT_EQ(entries_for("DirectionalVO"), 2u);
}

// The two calls set fixed volumes, 0.1 and 0.5, and do not scale the 0.8 set before. On a silent
// source the call leaves the volume alone.
TEST_F(AudioManagerTest, MusicVolumeChangesOnlyWhilePlaying) {
    manager->Music->set_volume(0.8f);
    manager->VolumeLesserbg();
    EXPECT_FLOAT_EQ(manager->Music->volume(), 0.8f);
    manager->PlaySound("BGM");
    manager->VolumeLesserbg();
    EXPECT_FLOAT_EQ(manager->Music->volume(), 0.1f);
    manager->Volumefullerbg();
    EXPECT_FLOAT_EQ(manager->Music->volume(), 0.5f);
}

TEST_F(AudioManagerTest, OtherNamesDoNothingAndTheManagerSurvivesSceneLoads) {
    manager->PlaySound("click");
    manager->PlaySound("");
    manager->StopSound("Click");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(manager->object().survives_scene_loads());
    // No frame has run in this test, so the instance is already set when build returns.
    EXPECT_EQ(AudioManager::instance.get(), manager);
}

}  // namespace
}  // namespace tg
