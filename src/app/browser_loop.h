#pragma once
// In a browser the page owns the loop: each animation frame the browser grants runs one game
// frame, and control goes back to the page in between. What the game needs lives on the heap
// until the page goes, since the call that starts the loop never returns to its caller.
#include <memory>

#include "app/window_mode.h"

namespace tg {
class PrefsFile;
class World;
}  // namespace tg

namespace tg::app {

// The game stopped without a loop to run (its save held by another tab, no WebGL 2): the
// page shows what it printed. Natively nothing.
#ifdef __EMSCRIPTEN__
void tell_page_game_stopped(int exit_code);
#else
inline void tell_page_game_stopped(int) {}
#endif

// Whether the page found that the browser draws WebGL in software (no graphics hardware).
// Natively false: a native window on a software renderer is a test machine's, drawn in full.
#ifdef __EMSCRIPTEN__
bool page_draws_in_software();
#else
inline bool page_draws_in_software() {
    return false;
}
#endif

#ifdef __EMSCRIPTEN__
[[noreturn]] void hand_frames_to_browser(std::unique_ptr<World> world,
                                         std::unique_ptr<PrefsFile> file,
                                         std::unique_ptr<WindowMode> window);
#endif

}  // namespace tg::app
