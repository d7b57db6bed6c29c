/*
 * Replays the audio model's play log on SDL_mixer channels and then keeps those channels in step
 * with the model. Each update takes the log entries it has not handled yet, starts or halts
 * channels for them, then drops finished channels and sets the volume of the rest. Clips are
 * decoded the first time they are played and kept until the destructor frees them. The channel map
 * ties both halves together: the log entries fill it, and the volume pass, the stops and the voice
 * list read it.
 */
#include "engine/window/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <functional>

#include "engine/audio/clip_manifest.h"
#include "platform/file_io.h"
#include "platform/log.h"
#include "platform/world.h"

namespace tg::gl {

namespace {

// The upper limit on sounds heard at once; start() drops a sound that finds no free channel.
constexpr int kChannels = 32;

// Log entries carry no id here, so these four fields together stand for one; volume and loop are
// not compared.
bool same(const AudioLogEntry& a, const AudioLogEntry& b) {
    return a.real_time == b.real_time && a.event == b.event && a.source == b.source &&
           a.clip == b.clip;
}

// Visits a parent before its children. An inactive object ends the walk for its whole subtree.
void visit_sources(Object& object, const std::function<void(AudioSource&)>& visit) {
    if (!object.active_in_hierarchy()) return;
    for (const auto& component : object.components())
        if (auto* source = dynamic_cast<AudioSource*>(component.get())) visit(*source);
    for (Object* child : object.children()) visit_sources(*child, visit);
}

}  // namespace

MixerAudio::MixerAudio(std::filesystem::path audio_dir) : audio_dir_(std::move(audio_dir)) {}

// Each step needs the one before it, so a failed device open undoes the earlier ones in reverse
// order. `error` may be null.
std::unique_ptr<MixerAudio> MixerAudio::open(std::filesystem::path audio_dir, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error) *error = std::string("no audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    std::unique_ptr<MixerAudio> audio(new MixerAudio(std::move(audio_dir)));
    audio->load_manifest();
    return audio;
}

// Chunks are freed while the mixer is still open and after every channel has stopped, so nothing
// plays from freed samples. Null entries mark clips that did not load.
MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::load_manifest() {
    // A broken manifest leaves every clip silent; the audio model reports it itself.
    const ClipManifest manifest = load_clip_manifest(audio_dir_ / "clips.json");
    for (const auto& [name, entry] : manifest.clips) files_[name] = entry.file;
}

Mix_Chunk* MixerAudio::decode(const std::filesystem::path& path, std::string& why) {
    // Read by the game, not by the mixer: a FIFO or a device named like a clip must neither
    // block the window nor fill memory.
    std::string bytes;
    switch (read_content_file_following_links(path, kMaxClipBytes, bytes, why)) {
        case FileReadStatus::Missing:
            why = "it is missing";
            return nullptr;
        case FileReadStatus::Failed:
            return nullptr;
        case FileReadStatus::Read:
            break;
    }
    // SDL reads straight from `bytes` without copying, so the buffer must outlive the load. The
    // chunk holds its own decoded samples, and the 1 makes the mixer close the stream even when
    // loading fails.
    SDL_RWops* memory = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* loaded = memory ? Mix_LoadWAV_RW(memory, 1) : nullptr;
    if (!loaded) why = std::string("it is not a sound the mixer can play (") + Mix_GetError() + ")";
    return loaded;
}

// Failures are cached as null too, so a bad file is read and logged once, not at every play. A
// clip absent from the manifest gets null with no log line.
Mix_Chunk* MixerAudio::chunk(World& world, const std::string& clip) {
    auto found = chunks_.find(clip);
    if (found != chunks_.end()) return found->second;
    Mix_Chunk* loaded = nullptr;
    auto file = files_.find(clip);
    if (file != files_.end()) {
        const std::filesystem::path path = audio_dir_ / file->second;
        std::string why;
        loaded = decode(path, why);
        if (!loaded)
            world.log().error("cannot load sound " + path.string() + ": " + why +
                              "; the game goes on without it");
    }
    chunks_.emplace(clip, loaded);  // a clip without a file stays silent, asked once
    return loaded;
}

std::vector<AudioLogEntry> MixerAudio::new_entries(const std::vector<AudioLogEntry>& log) {
    std::size_t from = 0;
    // The log only grew if the last handled entry is still in its old place. With seen_ at 5 and 7
    // entries now, a match at index 4 returns the last two.
    if (seen_ <= log.size() && (seen_ == 0 || (last_seen_ && same(log[seen_ - 1], *last_seen_)))) {
        from = seen_;
    } else if (last_seen_) {
        // The log was cut or cleared: carry on after the last entry handled, if it is left.
        for (std::size_t i = log.size(); i-- > 0;)
            if (same(log[i], *last_seen_)) {
                from = i + 1;
                break;
            }
    }
    std::vector<AudioLogEntry> fresh(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
    seen_ = log.size();
    if (!log.empty()) last_seen_ = log.back();
    return fresh;
}

// The log names its source by text, so the object is looked up again; the first match in tree
// order wins. Null means no enabled source of that name holds the clip.
AudioSource* MixerAudio::playing_source_named(World& world, const std::string& object_name,
                                              const std::string& clip) const {
    AudioSource* match = nullptr;
    for (Object* root : world.roots())
        visit_sources(*root, [&](AudioSource& s) {
            if (!match && s.name() == object_name && s.is_active_and_enabled() && s.clip() &&
                s.clip()->name == clip)
                match = &s;
        });
    return match;
}

// One-shots hold no source, so they play on.
void MixerAudio::halt_source(const AudioSource* source) {
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (it->second.source.get() == source && it->second.source) {
            Mix_HaltChannel(it->first);
            it = channels_.erase(it);
        } else {
            ++it;
        }
    }
}

void MixerAudio::start(World& world, const AudioLogEntry& entry, AudioSource* source) {
    Mix_Chunk* sound = chunk(world, entry.clip);
    if (!sound) return;
    // The mixer picks a free channel; -1 loops without end and 0 plays once.
    int channel = Mix_PlayChannel(-1, sound, entry.loop ? -1 : 0);
    if (channel < 0) return;  // every channel busy: this sound is dropped
    Channel c;
    if (source) c.source = Ref<AudioSource>(source);
    c.source_name = entry.source;
    c.clip = entry.clip;
    c.loop = entry.loop;
    // An owned channel gets its source's volume in every update, so the scale stays 1 to avoid
    // applying it twice. Without a source, the logged volume is kept for the whole sound.
    c.volume_scale = source ? 1 : entry.volume;
    // Replaces any record left by a finished sound on the same channel.
    channels_[channel] = c;
}

// Log entries come before the volume pass because a mixer channel keeps the volume of its previous
// sound; a new one gets its own in the same call.
void MixerAudio::update(World& world) {
    AudioSystem& audio = AudioSystem::of(world);
    for (const AudioLogEntry& entry : new_entries(audio.play_log())) {
        switch (entry.event) {
            case AudioEvent::Play: {
                AudioSource* source = playing_source_named(world, entry.source, entry.clip);
                if (source) halt_source(source);  // a play starts the clip over
                if (!entry.clip.empty()) start(world, entry, source);
                break;
            }
            case AudioEvent::OneShot:
                // With no source passed, the one-shot overlaps the source's clip instead of
                // replacing it.
                if (!entry.clip.empty()) start(world, entry, nullptr);
                break;
            case AudioEvent::Stop:
                // The clip and every one-shot of that source.
                for (auto it = channels_.begin(); it != channels_.end();) {
                    if (it->second.source_name == entry.source) {
                        Mix_HaltChannel(it->first);
                        it = channels_.erase(it);
                    } else {
                        ++it;
                    }
                }
                break;
        }
    }
    // What has finished, lost its source or stopped in the model stops here; the rest
    // follows the volumes.
    const float listener = audio.listener_volume();
    for (auto it = channels_.begin(); it != channels_.end();) {
        Channel& c = it->second;
        const bool owned = static_cast<bool>(c.source);
        bool keep = Mix_Playing(it->first) != 0;
        // The model has the last word: a source that is disabled or no longer playing is cut off
        // even without a stop entry.
        if (keep && owned) keep = c.source->is_active_and_enabled() && c.source->is_playing();
        if (!keep) {
            Mix_HaltChannel(it->first);
            it = channels_.erase(it);
            continue;
        }
        float volume = listener * c.volume_scale;
        if (owned) volume *= c.source->mute() ? 0.0f : c.source->volume();
        // Adding 0.5 rounds to the nearest step: 0.7 of 128 is 89.6 and becomes 90, not 89.
        Mix_Volume(it->first, static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f));
        ++it;
    }
}

std::vector<MixerAudio::Voice> MixerAudio::voices() const {
    std::vector<Voice> out;
    for (const auto& [channel, c] : channels_) {
        // A finished sound stays in the map until the next update, so it is skipped here.
        if (!Mix_Playing(channel)) continue;
        // A volume of -1 asks for the current value without changing it; 64 of 128 is reported as
        // 0.5.
        out.push_back(
            {c.clip, static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME, c.loop});
    }
    return out;
}

}  // namespace tg::gl
