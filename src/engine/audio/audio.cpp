/*
 * Tracks what each source is playing from the clock and the clip lengths, and logs every play,
 * one-shot and stop. Sources pass their log entries to the world's AudioSystem, which is created
 * on first use. That system also hands out the clips, one shared object per name, with lengths
 * from the manifest or, failing that, from the caller.
 */
#include "platform/audio.h"
#include "platform/data_dir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/clip_manifest.h"
#include "platform/file_io.h"

namespace tg {

namespace {

std::filesystem::path audio_dir() {
    return tg::data_dir() / "audio";
}

}  // namespace

// ---- AudioSource ------------------------------------------------------------------------

void AudioSource::set_volume(float volume) {
    // A non-finite volume is ignored and the old one kept, since clamp would let NaN through.
    if (std::isfinite(volume)) volume_ = std::clamp(volume, 0.0f, 1.0f);
}

double AudioSource::now() const {
    return world().time().real_time();
}

bool AudioSource::clip_sounding() const {
    // playing_ stays set when a clip runs out, so the clock decides: a clip of 2.5 seconds started
    // at 10 sounds until just before 12.5.
    if (!playing_ || !clip_) return false;
    if (loop_) return true;
    return now() - started_at_ < clip_->length;
}

void AudioSource::play() {
    // Recorded before the clip is checked, so a play without a clip is logged too, with an empty
    // clip name.
    AudioLogEntry entry{now(), AudioEvent::Play, name(), clip_ ? clip_->name : "", volume_, mute_,
                        loop_};
    AudioSystem::of(world()).record(std::move(entry));
    if (!clip_) {
        playing_ = false;
        return;
    }
    playing_ = true;
    started_at_ = now();
}

void AudioSource::play_one_shot(const AudioClipPtr& clip, float volume_scale) {
    if (!clip) return;
    // A negative scale becomes 0 and a non-finite one 1. There is no upper limit: volume 0.5 with
    // scale 3 is logged as 1.5.
    const float scale = std::isfinite(volume_scale) ? std::max(0.0f, volume_scale) : 1.0f;
    AudioSystem::of(world()).record(
        {now(), AudioEvent::OneShot, name(), clip->name, volume_ * scale, mute_, false});
    // Ends already past are dropped at each new one-shot, so the list does not grow with every
    // sound played.
    std::erase_if(one_shot_ends_, [t = now()](double end) { return end <= t; });
    one_shot_ends_.push_back(now() + clip->length);
}

void AudioSource::stop() {
    // The second test covers a clip that ran out by itself: the first stop after it is still
    // logged, and a repeated one is not.
    if (!is_playing() && !playing_) return;
    AudioSystem::of(world()).record({now(), AudioEvent::Stop, name(), "", volume_, mute_, loop_});
    playing_ = false;
    one_shot_ends_.clear();
}

bool AudioSource::is_playing() const {
    if (clip_sounding()) return true;
    const double t = now();
    return std::any_of(one_shot_ends_.begin(), one_shot_ends_.end(),
                       [t](double end) { return end > t; });
}

double AudioSource::time() const {
    if (!clip_sounding()) return 0;
    const double elapsed = now() - started_at_;
    // A loop of 3 seconds gives 1.5 after 7.5 seconds. The length test avoids an fmod by zero.
    return loop_ && clip_->length > 0 ? std::fmod(elapsed, clip_->length) : elapsed;
}

void AudioSource::on_enable() {
    if (play_on_awake_) play();
}

void AudioSource::on_disable() {
    stop();
}

const char* to_string(AudioEvent event) {
    switch (event) {
        case AudioEvent::Play:
            return "play";
        case AudioEvent::OneShot:
            return "one-shot";
        case AudioEvent::Stop:
            return "stop";
    }
    return "?";
}

// ---- AudioSystem ------------------------------------------------------------------------

AudioSystem& AudioSystem::of(World& world) {
    if (auto* existing = world.system<AudioSystem>()) return *existing;
    return world.add_system<AudioSystem>(world);
}

AudioSystem::AudioSystem(World& world) : world_(world) {}

void AudioSystem::set_listener_volume(float volume) {
    if (std::isfinite(volume)) listener_volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSystem::record(AudioLogEntry entry) {
    // Drops the older half at once, so that a full log does not have to shift its entries for
    // every new one. Positions in the log change when this happens.
    if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
    log_.push_back(std::move(entry));
}

void AudioSystem::load_manifest() {
    // Set before reading, so a missing or broken manifest is tried once and not again for each
    // clip.
    manifest_loaded_ = true;
    const auto file = audio_dir() / "clips.json";
    ClipManifest manifest = load_clip_manifest(file);
    if (!manifest.error.empty()) {
        world_.log().error("Audio: " + file.string() + " cannot be read (" + manifest.error +
                           "); clips use their authored lengths");
        return;
    }
    for (auto& [name, clip] : manifest.clips) {
        manifest_[name] = {(audio_dir() / clip.file).string(), clip.length};
    }
}

// Does not return null: an unknown name gets a clip with the fallback length and no path. The
// first call for a name settles its length, and later fallbacks are ignored. A manifest length of
// 0 counts as unknown.
AudioClipPtr AudioSystem::clip(std::string_view name, double fallback_length) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    if (!manifest_loaded_) load_manifest();
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    if (auto it = manifest_.find(name); it != manifest_.end() && it->second.length > 0) {
        clip->length = it->second.length;
        clip->path = it->second.path;
    } else {
        clip->length = std::isfinite(fallback_length) ? std::max(0.0, fallback_length) : 0.0;
    }
    clips_.emplace(clip->name, clip);
    return clip;
}

}  // namespace tg
