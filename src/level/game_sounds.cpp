/*
 * Forwards a sound name to the audio manager if one exists.
 */
#include "level/game_sounds.h"

#include "level/audio_manager.h"

namespace tg {

void play_sound(std::string_view name) {
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySound(name);
}

}  // namespace tg
