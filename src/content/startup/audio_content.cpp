/*
 * Creates the audio manager with eight child sources, each with its own volume and loop flag, and
 * then fills the manager's clip fields from the world's AudioSystem. Sources and clips are not
 * paired here and nothing starts to play: that is left to the manager.
 */
#include "content/startup/audio_content.h"

#include <string>
#include <utility>
#include <vector>

#include "level/audio_manager.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace tg::content {

namespace {

// Clip names in data/audio/clips.json, with the length each has when no file exists.
struct ClipSpec {
    const char* name;
    double length;
};

// Each name is used twice: to fetch the clip and as the key stored beside it in
// `DirectionalVOClip`. Changing one changes both.
constexpr ClipSpec kDirectionPrompts[] = {
    {"DriveSafe", 0.9},      {"ExitLeft", 1.0}, {"ExitRight", 1.0}, {"KeepRight", 0.8},
    {"LetsGetStarted", 1.3}, {"TurnLeft", 0.8}, {"TurnRight", 0.8},
};

AudioSource& add_source(World& world, Object& parent, const char* name, float volume, bool loop) {
    Object& o = world.create_object(name, &parent);
    auto& source = o.add_component<AudioSource>();
    source.set_volume(volume);
    source.set_loop(loop);
    return source;
}

}  // namespace

AudioManager& build_audio_manager(World& world) {
    AudioSystem& audio = AudioSystem::of(world);
    // Lets each clip be written as a {name, length} pair. It holds `audio` by reference, so it
    // must not be stored beyond this function.
    auto clip = [&audio](ClipSpec spec) { return audio.clip(spec.name, spec.length); };

    Object& root = world.create_object("AudioManager");
    auto& m = root.add_component<AudioManager>();
    m.Music = add_source(world, root, "Music", AudioManager::kFullMusicVolume, true);
    m.SFX = add_source(world, root, "SFX", 1, false);
    m.VO = add_source(world, root, "VO", 1, false);
    m.DirectionalVO = add_source(world, root, "DirectionalVO", 1, false);
    m.RainAndDayAudioSource = add_source(world, root, "RainAndDayAudioSource", 0.6f, true);
    m.Horn = add_source(world, root, "Horn", 1, false);
    m.Thunder = add_source(world, root, "Thunder", 1, false);
    m.Indicator = add_source(world, root, "Indicator", 0.8f, true);

    m.BGM = clip({"BGM", 16});
    m.BGMM = clip({"BGMM", 12.8});
    // In this list and the two below, the digit that ends a clip's name is its index, so keep the
    // order when adding clips.
    m.BGM2 = {clip({"BGM2_0", 16}), clip({"BGM2_1", 12})};
    m.HornClip = {clip({"Horn0", 1}), clip({"Horn1", 0.55}), clip({"Horn2", 0.7})};
    m.audioClips = {clip({"AngryVO0", 1.7}), clip({"AngryVO1", 1.5}), clip({"AngryVO2", 1.4}),
                    clip({"AngryVO3", 1.7})};
    m.WrongDirection = clip({"WrongDirection", 2.6});
    m.ThunderSound = clip({"Thunder", 5});
    m.RainSound = clip({"Rain", 8});
    m.DaySound = clip({"Day", 12});
    m.EngineStart = clip({"EngineStart", 2.7});
    m.IndicatorClip = clip({"Indicator", 0.8});
    m.ButtonClick = clip({"Click", 0.05});
    m.ErrorBeep = clip({"ErrorBeep", 0.42});
    m.ShutterUp = clip({"ShutterUp", 2});
    m.Applause = clip({"Applause", 3.5});
    // Appends to the list in table order, which relies on the manager having just been created
    // with no prompts in it.
    for (ClipSpec prompt : kDirectionPrompts) {
        m.DirectionalVOClip.push_back({prompt.name, clip(prompt)});
    }
    return m;
}

}  // namespace tg::content
