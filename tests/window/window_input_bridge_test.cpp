// Window events reaching the world: pointer presses on buttons, typing, driving keys.
#include <gtest/gtest.h>

#include "engine/install.h"
#include "engine/window/window_input_bridge.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::gl {
namespace {

// Feeds hand-made window events through WindowInputBridge into a world and checks what the game
// sees: button clicks, held driving keys, controller axes and typed text. The helpers at() and
// key() build the events, and frame() passes a batch to the bridge and then steps the world, so a
// press and its release can share a frame. The bridge keeps the held keys from one frame to the
// next, and the longer tests rely on that.
class WindowInputBridgeTest : public ::testing::Test {
  protected:
    WindowInputBridgeTest() : bridge(world) {
        install_engine(world);
        UiSystem::of(world).set_screen_size({1280, 720});
        canvas = &world.create_object("Canvas");
        canvas->add_component<Canvas>();
    }

    // The counter is captured by reference and must outlive any click on the button.
    Button& button(const char* name, Vec2 pos, int& clicks) {
        Object& o = world.create_object(name, canvas);
        o.add_component<RectTransform>().place(pos, {300, 150});
        o.add_component<tg::Image>();
        auto& b = o.add_component<Button>();
        b.on_click.add([&clicks] { ++clicks; });
        return b;
    }

    static WindowEvent at(WindowEventType type, Vec2 pixel, bool from_touch = false) {
        WindowEvent e;
        e.type = type;
        e.position = pixel;
        e.button = 1;
        e.from_touch = from_touch;
        return e;
    }
    static WindowEvent key(const char* scancode, bool down, bool repeat = false) {
        WindowEvent e;
        e.type = down ? WindowEventType::key_down : WindowEventType::key_up;
        e.scancode = scancode;
        e.repeat = repeat;
        return e;
    }
    // The height given here has to match the screen size set in the constructor: window pixels
    // count down from the top, canvas units up from the centre.
    void frame(std::vector<WindowEvent> events) {
        bridge.handle(events, 720);
        world.step();
    }
    Input& input() { return Input::of(world); }

    // Declared before the bridge, whose constructor takes it.
    World world;
    WindowInputBridge bridge;
    Object* canvas = nullptr;
};

TEST_F(WindowInputBridgeTest, AClickByWindowPixelsReachesExactlyThatButton) {
    int top = 0, bottom = 0;
    button("Top", {0, 300}, top);  // canvas units from the centre, y up
    button("Bottom", {0, -300}, bottom);
    world.step();
    // The top button's centre in window pixels from the top left: (640, 360 - 200).
    frame({at(WindowEventType::pointer_down, {640, 160}),
           at(WindowEventType::pointer_up, {640, 160})});
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 0);
    // SDL's mouse copy of a touch is dropped: the touch itself presses once.
    WindowEvent finger_down = at(WindowEventType::touch_down, {640, 560});
    WindowEvent finger_up = at(WindowEventType::touch_up, {640, 560});
    finger_down.finger = finger_up.finger = 77;
    // The bottom button's centre is at 360 + 200 = 560. Each touch event is followed by its mouse
    // copy, and one finger number ties the press to the release.
    frame({finger_down, at(WindowEventType::pointer_down, {640, 560}, true), finger_up,
           at(WindowEventType::pointer_up, {640, 560}, true)});
    EXPECT_EQ(bottom, 1);
    EXPECT_EQ(top, 1);
}

TEST_F(WindowInputBridgeTest, DrivingKeysHoldWhileAnyOfTheirKeysIsDown) {
    frame({key("W", true)});
    EXPECT_TRUE(input().key("throttle"));
    // The arrow goes down before W comes up, so the throttle passes from one key to the other
    // without a gap.
    frame({key("Up", true), key("W", false)});
    EXPECT_TRUE(input().key("throttle")) << "the arrow still holds it";
    // The repeat must not count as a second press, or the single release after it would leave the
    // throttle held.
    frame({key("Up", true, true), key("Up", false)});
    EXPECT_FALSE(input().key("throttle"));
    frame({key("A", true), key("Right", true)});
    EXPECT_TRUE(input().key("left"));
    EXPECT_TRUE(input().key("right"));
    WindowEvent away;
    away.type = WindowEventType::background;
    // No key-up events arrive for A and Right here; the background event alone has to release
    // them.
    frame({away});
    EXPECT_FALSE(input().key("left")) << "nothing stays held in the background";
    EXPECT_FALSE(input().key("right"));
    bridge.map_key("H", "horn");
    frame({key("H", true)});
    EXPECT_TRUE(input().key("horn"));

    WindowEvent stick;
    stick.type = WindowEventType::controller_axis;
    stick.control = "leftx";
    stick.value = 1;
    // Copied from the stick to keep its event type; only the control and the value differ.
    WindowEvent trigger = stick;
    trigger.control = "righttrigger";  // SDL's name for the axis, which the backend passes on
    trigger.value = 0.9f;
    frame({stick, trigger});
    EXPECT_FLOAT_EQ(input().axis("controller_x"), 1);
    // No throttle key is down at this point, so the trigger alone holds it.
    EXPECT_TRUE(input().key("throttle"));
    stick.value = 0.1f;  // inside the dead zone
    // A value in the dead zone must be written as 0, not ignored, or the axis would keep the 1
    // from the frame before.
    frame({stick});
    EXPECT_FLOAT_EQ(input().axis("controller_x"), 0);
}

TEST_F(WindowInputBridgeTest, TypingGoesToTheFocusedFieldAndDoesNotDrive) {
    Object& o = world.create_object("Name", canvas);
    o.add_component<RectTransform>().place({0, 0}, {600, 120});
    auto& field = o.add_component<InputField>();
    std::string submitted;
    field.on_submit.add([&](const std::string& s) { submitted = s; });
    world.step();
    field.focus();
    world.step();
    WindowEvent typed;
    typed.type = WindowEventType::text_input;
    typed.text = "Wax";
    // The letters come from the text event alone; if the W key typed as well, the field would hold
    // one W too many.
    frame({key("W", true), typed, key("W", false)});
    EXPECT_EQ(field.text(), "Wax");
    EXPECT_FALSE(input().key("throttle"));
    // Events apply in order: Backspace removes the x before Return submits.
    frame({key("Backspace", true), key("Return", true)});
    EXPECT_EQ(submitted, "Wa");
}

}  // namespace
}  // namespace tg::gl
