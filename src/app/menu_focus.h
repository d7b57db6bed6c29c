#pragma once
// Keyboard and controller focus for the window: Tab, the arrows or the d-pad move a visible
// frame between the controls a tap could reach now (so those of the panel on top), Enter or A
// presses the one framed, Escape or B presses the screen's way back (its Back, Close, Later,
// No, Save or Continue button, or Exit on the main menu). Every press goes through the UI's
// click path, exactly like a tap at the control's centre.
//
// While the driving HUD is up the arrows drive the truck and do not move the frame.
#include <string_view>
#include <vector>

#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {
class World;
}

namespace tg::app {

class MenuFocus {
  public:
    static constexpr int kKeyPointer = 1001;  // apart from the mouse, touches and HUD keys
    static constexpr const char* kFrameName = "KeyboardFocus";

    explicit MenuFocus(World& world) : world_(world) {}

    // A key went down (SDL's scancode name); true when it was used here.
    bool key(std::string_view scancode);
    // A controller button went down (SDL's name: "a", "b", "dpup", ...).
    bool controller_button(std::string_view control);
    // After each frame: the frame follows its control, and goes when the control does.
    void refresh();

    Control* focused() const { return focused_.get(); }
    // The controls a tap could reach now, top row first, left to right.
    std::vector<Control*> reachable() const;

  private:
    enum class Move { Next, Previous, Left, Right, Up, Down };
    bool move(Move direction);
    bool press_focused();
    bool go_back();
    // In the garage the arrows browse the trucks and Enter selects the one shown.
    bool garage_key(std::string_view key);
    Control* reachable_named(std::string_view name) const;
    bool driving() const;
    bool reachable(Control& control) const;
    void click(Control& control);
    void show_frame(Control* control);

    World& world_;
    Ref<Control> focused_;
    Ref<Object> frame_;
};

}  // namespace tg::app
