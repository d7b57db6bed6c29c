/*
 * Turns sound names into a source, a clip and a way of starting it: a one-shot, a one-shot dropped
 * while the source is busy, a restarted loop, or music that yields to a track already playing.
 * Names that match no branch do nothing, and unset sources are skipped. Several sounds share a
 * source, so the busy test also keeps different sounds apart. Mute settings are read from the
 * preferences once in start; later changes come through MuteAudioSource, which does not store
 * them.
 */
#include "level/audio_manager.h"

#include "platform/prefs.h"
#include "platform/world.h"

namespace tg {

namespace {

// A stored value other than 0 means muted, despite the wording of the keys.
constexpr std::string_view kMusicMuteKey = "MusicPlaying";
constexpr std::string_view kSoundsMuteKey = "SoundsPlaying";
constexpr std::string_view kSfxMuteKey = "SFXPlaying";

void set_mute(const Ref<AudioSource>& source, bool muted) {
    if (source) source->set_mute(muted);
}

// An index outside the list gives an empty T, so index 0 from random_index on an empty list ends
// as a null clip, which PlaySound tests for.
template <typename T>
T pick(const std::vector<T>& list, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[index] : T{};
}

}  // namespace

void AudioManager::awake() {
    instance = this;
    // Seeding from the world makes the picks repeat for the same seed and the same order of calls.
    random_.seed(static_cast<std::mt19937::result_type>(world().seed()));
}

void AudioManager::on_enable() {
    world().dont_destroy_on_load(object());
}

// The player's mute settings count from here on; nothing reads them again.
void AudioManager::start() {
    set_mute(Music, prefs().get_int(kMusicMuteKey) != 0);
    const bool sounds_muted = prefs().get_int(kSoundsMuteKey) != 0;
    set_mute(VO, sounds_muted);
    set_mute(DirectionalVO, sounds_muted);
    const bool sfx_muted = prefs().get_int(kSfxMuteKey) != 0;
    // The same five sources follow the effects setting in MuteAudioSource; keep both lists in
    // step.
    for (const auto* source : {&SFX, &RainAndDayAudioSource, &Horn, &Thunder, &Indicator}) {
        set_mute(*source, sfx_muted);
    }
}

std::int32_t AudioManager::random_index(std::size_t count) {
    if (count == 0) return 0;
    // Both bounds are inclusive, so 3 clips give 0 to 2. A count of 0 would make the range 0 to
    // -1, which the distribution does not allow, hence the early return.
    std::uniform_int_distribution<std::int32_t> range(0, static_cast<std::int32_t>(count) - 1);
    return range(random_);
}

// The test is on the source, not the clip: applause asked for while a beep still sounds on SFX is
// dropped, not queued.
void AudioManager::play_once_unless_busy(AudioSource* source, const AudioClipPtr& clip) {
    if (source && !source->is_playing()) source->play_one_shot(clip);
}

// Rain and day share one source, so starting either replaces the other.
void AudioManager::play_looping(AudioSource* source, const AudioClipPtr& clip) {
    if (!source) return;
    source->stop();
    source->set_loop(true);
    source->set_clip(clip);
    source->play();
}

// Asking for BGMM while BGM plays changes nothing; the running track has to be stopped first.
void AudioManager::start_music(AudioSource* source, const AudioClipPtr& clip) {
    if (!source || source->is_playing()) return;
    source->set_clip(clip);
    source->play();
}

void play_through_audio_manager(std::string_view name) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySound(name);
}

void AudioManager::PlaySound(std::string_view name) {
    if (name == "Horn") {
        Hornindex = random_index(HornClip.size());  // picked even when the horn is busy
        if (AudioClipPtr clip = pick(HornClip, Hornindex)) play_once_unless_busy(Horn.get(), clip);
    } else if (name == "AngryVO") {
        VOindex = random_index(audioClips.size());
        if (AudioClipPtr clip = pick(audioClips, VOindex)) play_once_unless_busy(VO.get(), clip);
    } else if (name == "WrongDirection") {
        play_once_unless_busy(VO.get(), WrongDirection);
    } else if (name == "Rain") {
        play_looping(RainAndDayAudioSource.get(), RainSound);
    } else if (name == "Day") {
        play_looping(RainAndDayAudioSource.get(), DaySound);
    } else if (name == "Thunder") {
        play_once_unless_busy(Thunder.get(), ThunderSound);
    } else if (name == "EngineStart") {
        if (VO) VO->play_one_shot(EngineStart);
    } else if (name == "Indicator") {
        if (!Indicator) return;
        if (!Indicator->is_playing()) Indicator->set_clip(IndicatorClip);
        Indicator->set_loop(true);
        Indicator->play();
    } else if (name == "BGM") {
        start_music(Music.get(), BGM);
    } else if (name == "BGMM") {
        start_music(Music.get(), BGMM);
    } else if (name == "AudioListner") {
        // This sets the listener's volume, not a source's; StopSound with the same name sets it to
        // 0. The spelling is part of the name callers must pass.
        AudioSystem::of(world()).set_listener_volume(1);
    } else if (name == "Click") {
        if (SFX) SFX->play_one_shot(ButtonClick);
    } else if (name == "ErrorBeep") {
        play_once_unless_busy(SFX.get(), ErrorBeep);
    } else if (name == "ShutterUp") {
        play_once_unless_busy(SFX.get(), ShutterUp);
    } else if (name == "Applause") {
        play_once_unless_busy(SFX.get(), Applause);
    }
}

void AudioManager::StopSound(std::string_view name) {
    if (name == "All") {
        for (AudioSource* source : sources()) source->stop();
    } else if (name == "BGM") {
        // Stops whatever track is on Music, be it BGM, BGMM or one from BGM2.
        if (Music && Music->is_playing()) Music->stop();
    } else if (name == "AudioListner") {
        AudioSystem::of(world()).set_listener_volume(0);
    }
}

void AudioManager::MuteAudioSource(std::string_view name, bool flag) {
    if (name == "BGM") {
        set_mute(Music, flag);
    } else if (name == "Sounds") {
        set_mute(VO, flag);
        set_mute(DirectionalVO, flag);
    } else if (name == "SFX") {
        for (const auto* source : {&SFX, &RainAndDayAudioSource, &Horn, &Thunder, &Indicator}) {
            set_mute(*source, flag);
        }
    }
}

void AudioManager::PlayDirectionVO(std::string_view name) {
    if (!DirectionalVO) return;
    // The type needs its tg:: prefix because the member DirectionalVO hides it here. There is no
    // break, so entries that share a name all play.
    for (const tg::DirectionalVO& prompt : DirectionalVOClip) {
        if (prompt.Vo_Type == name) DirectionalVO->play_one_shot(prompt.clip);
    }
}

void AudioManager::PlayClipGeneric(const AudioClipPtr& clip) {
    if (VO) VO->play_one_shot(clip);
}

// Unlike start_music this replaces a running track, and the pick may be the same track again.
void AudioManager::MusicChange() {
    if (BGM2.empty() || !Music) return;
    Music->set_clip(pick(BGM2, random_index(BGM2.size())));
    Music->play();
}

void AudioManager::VolumeLesserbg() {
    if (Music && Music->is_playing()) Music->set_volume(kLowMusicVolume);
}

void AudioManager::Volumefullerbg() {
    if (Music && Music->is_playing()) Music->set_volume(kFullMusicVolume);
}

// Unset sources are left out, so callers can use the pointers without a test.
std::vector<AudioSource*> AudioManager::sources() const {
    std::vector<AudioSource*> out;
    for (const auto* source :
         {&Music, &SFX, &VO, &DirectionalVO, &RainAndDayAudioSource, &Horn, &Thunder, &Indicator}) {
        if (*source) out.push_back(source->get());
    }
    return out;
}

}  // namespace tg
