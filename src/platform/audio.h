#pragma once
// The audio model: clips with a length, sources that play them, one global listener volume.
// Headless, a source "plays" for the clip's length of real time (sound does not stop when the
// game's time scale is 0); every play, one-shot and stop is written to the world's play log.
// The windowed backend sounds the same state.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/world.h"

namespace tg {

// A source of sound on an object. play() starts its clip from the beginning (starting over
// when it already plays); play_one_shot() sounds a clip on top of whatever plays, without
// changing the clip. A source is playing while its clip (looping: until stopped) or any of its
// one-shots still sounds. Muting silences it but it keeps playing. Its object going inactive,
// or the source being disabled, stops it.
class AudioSource : public Component {
  public:
    const AudioClipPtr& clip() const { return clip_; }
    void set_clip(AudioClipPtr clip) { clip_ = std::move(clip); }
    bool loop() const { return loop_; }
    void set_loop(bool on) { loop_ = on; }
    bool mute() const { return mute_; }
    void set_mute(bool on) { mute_ = on; }
    float volume() const { return volume_; }
    void set_volume(float volume);  // clamped to 0..1
    bool play_on_awake() const { return play_on_awake_; }
    void set_play_on_awake(bool on) { play_on_awake_ = on; }

    void play();
    void play_one_shot(const AudioClipPtr& clip, float volume_scale = 1);
    // Stops the clip and every one-shot.
    void stop();
    bool is_playing() const;
    // Seconds into the clip started by play() (0 when it does not play).
    double time() const;

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    double now() const;
    bool clip_sounding() const;

    AudioClipPtr clip_;
    bool loop_ = false;
    bool mute_ = false;
    float volume_ = 1;
    bool play_on_awake_ = false;
    bool playing_ = false;  // play() ran and stop() has not
    double started_at_ = 0;
    std::vector<double> one_shot_ends_;
};

enum class AudioEvent { Play, OneShot, Stop };
const char* to_string(AudioEvent event);

struct AudioLogEntry {
    double real_time = 0;
    AudioEvent event = AudioEvent::Play;
    std::string source;  // the source's object name
    std::string clip;    // empty for a stop or a missing clip
    float volume = 1;    // source volume (times the one-shot's scale)
    bool muted = false;
    bool loop = false;
};

// The world's audio: the listener volume, the play log and the clip manifest.
class AudioSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::audio;
    static constexpr std::size_t kLogLimit = 10000;

    // This world's audio system (created on first use).
    static AudioSystem& of(World& world);
    explicit AudioSystem(World& world);

    // The global listener volume (0..1): scales everything that sounds.
    float listener_volume() const { return listener_volume_; }
    void set_listener_volume(float volume);

    // A clip by its name in data/audio/clips.json (its length and file), or, when the
    // manifest has no such clip, a clip of that name with the given length and no file.
    AudioClipPtr clip(std::string_view name, double fallback_length);

    const std::vector<AudioLogEntry>& play_log() const { return log_; }
    void clear_play_log() { log_.clear(); }
    void record(AudioLogEntry entry);

  private:
    void load_manifest();

    World& world_;
    float listener_volume_ = 1;
    std::vector<AudioLogEntry> log_;
    bool manifest_loaded_ = false;
    struct ManifestEntry {
        std::string path;
        double length = 0;
    };
    std::map<std::string, ManifestEntry, std::less<>> manifest_;
    std::map<std::string, AudioClipPtr, std::less<>> clips_;
};

}  // namespace tg
