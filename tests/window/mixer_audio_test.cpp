// The audio model sounded through SDL2_mixer (on SDL's dummy audio device).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/window/mixer_audio.h"
#include "platform/audio.h"
#include "platform/data_dir.h"
#include "platform/world.h"

namespace tg::gl {
namespace {

// Drives one AudioSource in a small world and checks which voices the mixer holds for it. Each
// test changes the source or the listener, runs frame() to step the world and update the mixer,
// and then reads voices(). The world owns the speaker and its source, so the source pointer is
// good only while that object lives.
class MixerAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This has to come before the mixer opens, as SDL picks its audio driver then. The last
        // argument replaces a value already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        mixer = MixerAudio::open(tg::data_dir() / "audio", &error);
        // Skipping in SetUp also skips the test body, so no test runs with a null mixer or source.
        if (!mixer) GTEST_SKIP() << error;
        Object& speaker = world.create_object("Speaker");
        source = &speaker.add_component<AudioSource>();
        source->set_clip(AudioSystem::of(world).clip("DriveSafe", 1.0));
        world.step();
    }
    void frame() {
        // The world goes first, so that the mixer sees the state this step leaves behind.
        world.step();
        mixer->update(world);
    }
    std::vector<MixerAudio::Voice> voices() const { return mixer->voices(); }

    World world;
    std::unique_ptr<MixerAudio> mixer;
    AudioSource* source = nullptr;
};

TEST_F(MixerAudioTest, PlaysWhatTheModelPlaysAtItsVolume) {
    source->set_volume(0.5f);
    source->play();
    frame();
    ASSERT_EQ(voices().size(), 1u);
    EXPECT_EQ(voices()[0].clip, "DriveSafe");
    EXPECT_NEAR(voices()[0].volume, 0.5f, 0.01f);
    AudioSystem::of(world).set_listener_volume(0.5f);
    frame();
    // The source's 0.5 times the listener's 0.5 gives 0.25.
    EXPECT_NEAR(voices()[0].volume, 0.25f, 0.01f);
    source->set_mute(true);
    frame();
    EXPECT_EQ(voices()[0].volume, 0) << "muted, but still playing";
    source->play();  // starts over: still one voice
    frame();
    EXPECT_EQ(voices().size(), 1u);
    source->stop();
    frame();
    EXPECT_TRUE(voices().empty());
}

TEST_F(MixerAudioTest, OneShotsLayerAndStopWithTheirSource) {
    source->set_loop(true);
    source->play();
    source->play_one_shot(AudioSystem::of(world).clip("TurnLeft", 1.0), 0.5f);
    frame();
    ASSERT_EQ(voices().size(), 2u);
    int loops = 0;
    for (const auto& v : voices()) {
        // Adding the flag counts the looping voices, and finding the one-shot by its clip name
        // avoids relying on the order of the voices.
        loops += v.loop;
        if (v.clip == "TurnLeft") {
            EXPECT_NEAR(v.volume, 0.5f, 0.01f);
        }
    }
    EXPECT_EQ(loops, 1);
    source->set_enabled(false);  // disabling stops the clip and its one-shots
    frame();
    EXPECT_TRUE(voices().empty());
}

TEST_F(MixerAudioTest, FollowsThePlayLogAcrossClearsAndCuts) {
    AudioSystem& audio = AudioSystem::of(world);
    source->play();
    frame();
    source->stop();
    frame();
    audio.clear_play_log();
    source->play();
    frame();
    EXPECT_EQ(voices().size(), 1u) << "a play after the log was cleared";
    source->stop();
    // The log keeps its newer half once it is full; what comes after still sounds.
    const AudioClipPtr silent = audio.clip("NoSuchClip", 0.01);
    // No frame runs inside the loop, so all these plays reach the mixer in one update. The clip
    // gives no voice, which leaves the later play as the only one to count.
    for (std::size_t i = 0; i < AudioSystem::kLogLimit; ++i) source->play_one_shot(silent);
    frame();
    source->play();
    frame();
    EXPECT_EQ(voices().size(), 1u);
}

TEST_F(MixerAudioTest, AClipWithoutAFileIsSilentAndHarmless) {
    source->set_clip(AudioSystem::of(world).clip("NoSuchClip", 2.0));
    source->play();
    frame();
    EXPECT_TRUE(source->is_playing()) << "the model still runs its length";
    EXPECT_TRUE(voices().empty());
}

}  // namespace
}  // namespace tg::gl
