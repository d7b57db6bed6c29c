#pragma once
// Hands a window's events to a world: the mouse and touches to the UI toolkit's pointer
// queue, typing to the focused input field, driving keys and a game controller to the input
// state. Everything takes effect in the world's next platform-events phase.
//
// Keys (by position, so other keyboard layouts drive the same): arrows or W A S D for
// "throttle", "left", "brake", "right". A controller's left stick gives the "controller_x"
// (steering in every scheme) and "joystick_y" axes, its triggers and d-pad the driving keys.
#include <map>
#include <string>
#include <vector>

#include "engine/window/window_backend.h"

namespace tg {
class World;
}

namespace tg::gl {

class WindowInputBridge {
  public:
    explicit WindowInputBridge(World& world);

    // Maps a key (SDL's scancode name, e.g. "H") to a game key name (e.g. "horn").
    void map_key(const std::string& scancode, const std::string& game_key);

    // Passes on this frame's events; the window's screen is `screen_height` pixels tall.
    void handle(const std::vector<WindowEvent>& events, int screen_height);

  private:
    void key(const WindowEvent& e);
    void controller_axis(const WindowEvent& e);
    void controller_button(const WindowEvent& e);
    int pointer_for_finger(std::int64_t finger, bool release);
    // A source (a key, a trigger, a d-pad button) holds or lets go of a game key; the key is
    // down while any source holds it.
    void hold(const std::string& source, const std::string& game_key, bool down);

    World& world_;
    std::map<std::string, std::string> keys_;     // scancode name -> game key
    std::map<std::string, std::string> holders_;  // source -> the game key it holds
    std::map<std::string, bool> down_;            // game key -> down as last queued
    std::map<std::int64_t, int> fingers_;         // touch finger -> pointer id
};

}  // namespace tg::gl
