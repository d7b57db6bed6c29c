#pragma once
// The panels' way to the audio manager: plays one of its sound names when the game has an
// audio manager, and does nothing otherwise.
#include <string_view>

namespace tg {

void play_sound(std::string_view name);

}  // namespace tg
