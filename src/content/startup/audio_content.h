#pragma once
// The persistent audio manager: one object with a child per source, named after the
// manager's fields (Music, SFX, VO, DirectionalVO, RainAndDayAudioSource, Horn, Thunder,
// Indicator), and its clips from data/audio (or their authored lengths when no file exists).
namespace tg {
class World;
class AudioManager;
}  // namespace tg

namespace tg::content {

AudioManager& build_audio_manager(World& world);

}  // namespace tg::content
