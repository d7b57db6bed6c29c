#pragma once
// Puts the input and UI systems into a world's frame loop, input first, so that a frame's
// pointer events see that frame's keys.
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg {

class InputSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::input;
    explicit InputSystem(World& world);
    Input& input() { return input_; }
    void begin_frame(World& world) override;

  private:
    Input input_;
};

// Adds the input and UI systems and loads the game's font. Throws std::runtime_error with a
// clear message when the font is missing.
void install_ui_systems(World& world);

}  // namespace tg
