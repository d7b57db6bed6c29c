/*
 * Plays clips of known length on one audio source and checks when it counts as playing and what
 * the system logs. The fixture fixes the frame rate at 10, so each world step is 0.1 s and
 * seconds() can turn times into whole steps. Clips are either made by the fixture with just a name
 * and a length, or asked of the world's AudioSystem by name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio.h"
#include "platform/world.h"

namespace tg {
namespace {

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override { world.device().set_target_frame_rate(10); }
    void seconds(double s) {
        // Adding 0.5 rounds to the nearest step, so a product that lands just under a whole number
        // does not lose one.
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i) world.step();
    }
    AudioClipPtr clip(double length) {
        auto c = std::make_shared<AudioClip>();
        c->name = "Clip" + std::to_string(length);
        c->length = length;
        return c;
    }

    World world;
    // Built from world, so it has to be declared after it.
    AudioSource& source = world.create_object("SFX").add_component<AudioSource>();
};

TEST_F(AudioTest, PlayingLastsTheClipLengthOfRealTimeEvenWhilePaused) {
    world.time().set_time_scale(0);
    source.set_clip(clip(1.0));
    source.play();
    EXPECT_TRUE(source.is_playing());
    seconds(0.9);
    EXPECT_TRUE(source.is_playing());
    EXPECT_NEAR(source.time(), 0.9, 1e-6);
    // The total is now 1.1 s, past the clip's 1.0 s, although scaled time has stood still.
    seconds(0.2);
    EXPECT_FALSE(source.is_playing());

    source.play();  // starts over from the beginning
    seconds(0.5);
    source.play();
    // 1.2 s after the first play() but only 0.7 s after the second, so it still sounds only if the
    // second one restarted the clip.
    seconds(0.7);
    EXPECT_TRUE(source.is_playing());
}

TEST_F(AudioTest, OneShotsOverlapAndCountAsPlaying) {
    source.play_one_shot(clip(0.5));
    seconds(0.3);
    source.play_one_shot(clip(0.5));
    EXPECT_EQ(source.clip(), nullptr);  // a one-shot does not change the clip
    // At 0.6 s the first shot, 0 to 0.5 s, is over and the second, 0.3 to 0.8 s, is not.
    seconds(0.3);
    EXPECT_TRUE(source.is_playing());  // the second one still sounds
    seconds(0.3);
    EXPECT_FALSE(source.is_playing());
}

TEST_F(AudioTest, LoopsUntilStoppedOrDisabledAndMutedStillPlays) {
    source.set_clip(clip(0.8));
    source.set_loop(true);
    source.set_mute(true);
    source.play();
    seconds(5);
    EXPECT_TRUE(source.is_playing());
    // Six full loops take 4.8 s, which leaves 0.2 s into the seventh.
    EXPECT_NEAR(source.time(), 5 - 6 * 0.8, 1e-6);
    source.stop();
    EXPECT_FALSE(source.is_playing());
    source.play();
    source.object().set_active(false);
    EXPECT_FALSE(source.is_playing());

    const auto& log = AudioSystem::of(world).play_log();
    // Two plays, one stop() and one stop caused by switching the object off, which is logged like
    // any other.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].event, AudioEvent::Play);
    EXPECT_TRUE(log[0].muted && log[0].loop);
    EXPECT_EQ(log[1].event, AudioEvent::Stop);
    EXPECT_EQ(log[3].event, AudioEvent::Stop);
    EXPECT_EQ(log[3].source, "SFX");
}

TEST_F(AudioTest, PlayWithoutAClipSoundsNothing) {
    source.play();
    EXPECT_FALSE(source.is_playing());
    source.play_one_shot(nullptr);
    EXPECT_FALSE(source.is_playing());
}

TEST_F(AudioTest, ClipsComeFromTheManifestOrTheirAuthoredLength) {
    AudioSystem& audio = AudioSystem::of(world);
    AudioClipPtr click = audio.clip("Click", 0.3);
    if (!click->path.empty()) {  // the generated sounds are present
        EXPECT_TRUE(std::filesystem::exists(click->path));
        // The length passed in is only a fallback: a clip with a file reports about 0.05 s, not
        // 0.3.
        EXPECT_NEAR(click->length, 0.05, 0.01);
    }
    AudioClipPtr made_up = audio.clip("NoSuchClip", 1.25);
    EXPECT_TRUE(made_up->path.empty());
    EXPECT_DOUBLE_EQ(made_up->length, 1.25);
    // The same pointer comes back, so the 9 is ignored and the length stays 1.25.
    EXPECT_EQ(audio.clip("NoSuchClip", 9), made_up);  // one clip per name
}

TEST_F(AudioTest, ListenerVolumeIsClamped) {
    AudioSystem& audio = AudioSystem::of(world);
    audio.set_listener_volume(0);
    EXPECT_FLOAT_EQ(audio.listener_volume(), 0);
    audio.set_listener_volume(3);
    EXPECT_FLOAT_EQ(audio.listener_volume(), 1);
}

}  // namespace
}  // namespace tg
