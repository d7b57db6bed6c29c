#pragma once
// The game's one entry point for sound. Eight sources, one per kind of sound, and the authored
// clips, addressed by short names ("Click", "Horn", "BGM", ...). Applies the player's mute
// settings when it starts, picks random horn, angry-voice and gameplay-music clips, keeps some
// sounds from overlapping and turns the music down and up around cutscenes. Its object
// survives scene loads.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace tg {

// A direction prompt's clip, by the prompt's name.
struct DirectionalVO {
    std::string Vo_Type;
    AudioClipPtr clip;
};

// Plays a named sound through the game's audio manager, when there is one: what the scenes
// hand to the world's parts that make sounds (the weather).
void play_through_audio_manager(std::string_view name);

class AudioManager : public Component {
  public:
    // The last created manager.
    static inline Ref<AudioManager> instance;

    Ref<AudioSource> Music;
    Ref<AudioSource> SFX;
    Ref<AudioSource> VO;
    Ref<AudioSource> DirectionalVO;
    Ref<AudioSource> RainAndDayAudioSource;
    Ref<AudioSource> Horn;
    Ref<AudioSource> Thunder;
    Ref<AudioSource> Indicator;

    AudioClipPtr BGM;
    AudioClipPtr BGMM;
    std::vector<AudioClipPtr> BGM2;
    std::vector<AudioClipPtr> HornClip;
    std::vector<AudioClipPtr> audioClips;
    AudioClipPtr WrongDirection;
    AudioClipPtr ThunderSound;
    AudioClipPtr RainSound;
    AudioClipPtr DaySound;
    AudioClipPtr EngineStart;
    AudioClipPtr IndicatorClip;
    AudioClipPtr ButtonClick;
    AudioClipPtr ErrorBeep;
    AudioClipPtr ShutterUp;
    AudioClipPtr Applause;
    std::vector<tg::DirectionalVO> DirectionalVOClip;
    std::vector<Ref<AudioSource>> AllAudioSources;

    std::int32_t VOindex = 0;
    std::int32_t Hornindex = 0;

    static constexpr float kLowMusicVolume = 0.1f;
    static constexpr float kFullMusicVolume = 0.5f;

    void PlaySound(std::string_view name);
    void StopSound(std::string_view name);
    void MuteAudioSource(std::string_view name, bool flag);
    void PlayDirectionVO(std::string_view name);
    void PlayClipGeneric(const AudioClipPtr& clip);
    void MusicChange();
    void VolumeLesserbg();
    void Volumefullerbg();

  protected:
    void awake() override;
    void on_enable() override;
    void start() override;

  private:
    // A uniform pick in [0, count); 0 when there is nothing to pick from.
    std::int32_t random_index(std::size_t count);
    // Plays once unless the source is still sounding.
    static void play_once_unless_busy(AudioSource* source, const AudioClipPtr& clip);
    static void play_looping(AudioSource* source, const AudioClipPtr& clip);
    static void start_music(AudioSource* source, const AudioClipPtr& clip);
    std::vector<AudioSource*> sources() const;

    std::mt19937 random_;
};

}  // namespace tg
