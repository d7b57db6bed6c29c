#pragma once
// Sounds a world's audio model through SDL2_mixer: a source's clip plays on a mixer channel
// from the moment the model starts it until the model stops it (or the clip ends), one-shots
// play on channels of their own, and every frame each channel's volume follows its source's
// volume, mute and the listener volume. Clips are the files of data/audio/clips.json.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/ref.h"

struct Mix_Chunk;

namespace tg {
class World;
}

namespace tg::gl {

class MixerAudio {
  public:
    // The largest clip file read (the game's own are well under 100 KB; a decoded clip is
    // about ten times its file).
    static constexpr std::size_t kMaxClipBytes = 4u << 20;

    // Opens the audio device; null with the reason when there is none (the game then runs
    // without sound).
    static std::unique_ptr<MixerAudio> open(std::filesystem::path audio_dir, std::string* error);
    ~MixerAudio();
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Follows the model after a frame: new plays, one-shots and stops from the play log, and
    // the volumes of what sounds.
    void update(World& world);

    // What sounds now, for checks.
    struct Voice {
        std::string clip;
        float volume = 0;  // 0..1, everything applied
        bool loop = false;
    };
    std::vector<Voice> voices() const;

  private:
    struct Channel {
        Ref<AudioSource> source;  // the source whose clip this is; empty for a one-shot
        std::string source_name;  // the source's object, for stops
        std::string clip;
        float volume_scale = 1;  // a one-shot's own scale times its source volume
        bool loop = false;
    };
    explicit MixerAudio(std::filesystem::path audio_dir);
    void load_manifest();
    Mix_Chunk* chunk(World& world, const std::string& clip);
    static Mix_Chunk* decode(const std::filesystem::path& path, std::string& why);
    std::vector<AudioLogEntry> new_entries(const std::vector<AudioLogEntry>& log);
    void start(World& world, const AudioLogEntry& entry, AudioSource* source);
    AudioSource* playing_source_named(World& world, const std::string& object_name,
                                      const std::string& clip) const;
    void halt_source(const AudioSource* source);

    std::filesystem::path audio_dir_;
    std::map<std::string, std::string> files_;  // clip name -> file in audio_dir_
    std::map<std::string, Mix_Chunk*> chunks_;  // null: could not be loaded
    std::map<int, Channel> channels_;           // mixer channel -> what plays on it
    std::size_t seen_ = 0;                      // log entries handled
    std::optional<AudioLogEntry> last_seen_;
};

}  // namespace tg::gl
