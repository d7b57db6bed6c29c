#pragma once
// Keys that press the driving HUD's own buttons. A key does exactly what a tap on its button
// does, through the UI's click path, so it does nothing while the button is hidden, not
// interactable or covered by a panel.
//
//   E engine     1 / 2 / 3 gear D / N / R    H horn       L lights     B dashboard light
//   Z / C left / right indicator             X hazard     R wipers     M mirror
//   V camera     P or Escape pause
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace tg {
class World;
}

namespace tg::app {

class HudKeys {
  public:
    // Pointer id of the key presses: apart from the mouse (0) and the touches (1, 2, ...).
    static constexpr int kKeyPointer = 1000;

    struct Binding {
        const char* scancode;  // SDL's scancode name
        const char* action;    // for the controls list
    };
    static std::vector<Binding> bindings();

    explicit HudKeys(World& world) : world_(world) {}

    // A key went down (SDL's scancode name). Queues a click on the key's button when a tap
    // there would reach it and returns that button; null when the key has no button or the
    // button cannot be reached now.
    Button* press(std::string_view scancode);

  private:
    bool reachable(Button& button) const;
    void click(Button& button);

    World& world_;
};

}  // namespace tg::app
