#include "level/game_sounds.h"

namespace tg {

// The audio manager is not part of this build yet: every sound is skipped, as when a scene
// has none.
void play_sound(std::string_view) {}

}  // namespace tg
