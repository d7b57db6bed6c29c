/*
 * Turns window events into queued pointer, text, game-key and axis input. handle() takes a frame's
 * events in order and passes keys and controller input to their own handlers, which meet again in
 * hold(). There a game key counts as down while at least one source holds it, and Input is told
 * only of changes. holders_ and down_ must therefore stay in step with what was queued, while
 * fingers_ keeps one pointer id per finger from its first event to its release.
 */
#include "engine/window/window_input_bridge.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::gl {

namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr float kTriggerPressed = 0.5f;

// Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping: 0.15 gives
// 0, 0.575 gives 0.425 / 0.85 = 0.5, 1 gives 1, and negative values mirror this.
float dead_zone(float v) {
    if (std::abs(v) < kStickDeadZone) return 0;
    return (v - std::copysign(kStickDeadZone, v)) / (1 - kStickDeadZone);
}

}  // namespace

WindowInputBridge::WindowInputBridge(World& world) : world_(world) {
    // The first entry spells out std::pair to give the braced list its element type; the others
    // convert to it.
    for (const auto& [scancode, game_key] : {std::pair{"Up", "throttle"},
                                             {"W", "throttle"},
                                             {"Down", "brake"},
                                             {"S", "brake"},
                                             {"Left", "left"},
                                             {"A", "left"},
                                             {"Right", "right"},
                                             {"D", "right"}})
        keys_[scancode] = game_key;
}

void WindowInputBridge::map_key(const std::string& scancode, const std::string& game_key) {
    // A repeated scancode replaces its earlier mapping, the defaults included, while several
    // scancodes may share one game key.
    keys_[scancode] = game_key;
}

// With W and Up both mapped to "throttle", pressing W queues a down and pressing Up queues
// nothing. Letting go of W also queues nothing, because Up still holds the key; only letting go of
// Up queues the release.
void WindowInputBridge::hold(const std::string& source, const std::string& game_key, bool down) {
    if (down)
        holders_[source] = game_key;
    else
        holders_.erase(source);
    bool held = false;
    for (const auto& [from, key] : holders_) held = held || key == game_key;
    // A game key seen for the first time starts as false here, so a release without a press queues
    // nothing.
    bool& queued = down_[game_key];
    if (queued == held) return;
    queued = held;
    Input::of(world_).queue_key(game_key, held);
}

// With ids 1 and 3 taken, a new finger gets 2. An unknown finger is registered by whichever event
// brings it, even a move.
int WindowInputBridge::pointer_for_finger(std::int64_t finger, bool release) {
    int id = 1;  // the mouse is pointer 0; each finger takes the lowest free id from 1
    if (auto found = fingers_.find(finger); found != fingers_.end()) {
        id = found->second;
    } else {
        auto taken = [&](int candidate) {
            return std::any_of(fingers_.begin(), fingers_.end(),
                               [&](const auto& f) { return f.second == candidate; });
        };
        while (taken(id)) ++id;
        fingers_[finger] = id;
    }
    // The id was copied out above, so the Up event still carries it although it is free for the
    // next finger from here on.
    if (release) fingers_.erase(finger);
    return id;
}

void WindowInputBridge::handle(const std::vector<WindowEvent>& events, int screen_height) {
    UiSystem& ui = UiSystem::of(world_);
    const auto h = static_cast<float>(screen_height);
    for (const WindowEvent& e : events) {
        // On a screen 720 pixels tall, a window y of 100 becomes 620.
        const Vec2 screen{e.position.x, h - e.position.y};  // the toolkit's y runs up
        switch (e.type) {
            case WindowEventType::pointer_down:
            case WindowEventType::pointer_up:
                // Touches arrive as touches; SDL's mouse copies of them are dropped.
                if (e.from_touch || e.button != 1) break;
                ui.queue_pointer(e.type == WindowEventType::pointer_down ? PointerAction::Down
                                                                         : PointerAction::Up,
                                 screen, 0);
                break;
            case WindowEventType::pointer_move:
                if (!e.from_touch) ui.queue_pointer(PointerAction::Move, screen, 0);
                break;
            case WindowEventType::touch_down:
                ui.queue_pointer(PointerAction::Down, screen, pointer_for_finger(e.finger, false));
                break;
            case WindowEventType::touch_move:
                ui.queue_pointer(PointerAction::Move, screen, pointer_for_finger(e.finger, false));
                break;
            case WindowEventType::touch_up:
                ui.queue_pointer(PointerAction::Up, screen, pointer_for_finger(e.finger, true));
                break;
            case WindowEventType::text_input:
                if (ui.focused_field()) ui.queue_text(e.text);
                break;
            case WindowEventType::key_down:
            case WindowEventType::key_up:
                key(e);
                break;
            case WindowEventType::controller_axis:
                controller_axis(e);
                break;
            case WindowEventType::controller_button_down:
            case WindowEventType::controller_button_up:
                controller_button(e);
                break;
            case WindowEventType::background:
                // Nothing stays held while the game is away.
                holders_.clear();
                // down_ has to be reset along with Input. If it still said true, the next press of
                // that key would look unchanged to hold() and never be queued. A late key-up after
                // this finds nothing held and queues nothing.
                for (auto& [name, down] : down_) down = false;
                Input::of(world_).queue_release_all();
                break;
            default:
                break;
        }
    }
}

void WindowInputBridge::key(const WindowEvent& e) {
    const bool down = e.type == WindowEventType::key_down;
    UiSystem& ui = UiSystem::of(world_);
    if (ui.focused_field()) {
        // Typing into a field: its keys edit the text and do not drive.
        if (down && e.scancode == "Backspace") ui.queue_backspace();
        if (down && (e.scancode == "Return" || e.scancode == "Keypad Enter")) ui.queue_submit();
        // Only presses stop here. A key-up goes on to hold(), so a driving key pressed before the
        // field got the focus is still released.
        if (down) return;
    }
    // Checked after the field's keys, so a held Backspace keeps deleting while a held driving key
    // counts once.
    if (e.repeat) return;
    auto mapped = keys_.find(e.scancode);
    // The "key " prefix keeps keyboard sources apart from controller names, which share holders_.
    if (mapped != keys_.end()) hold("key " + e.scancode, mapped->second, down);
}

void WindowInputBridge::controller_axis(const WindowEvent& e) {
    Input& input = Input::of(world_);
    if (e.control == "leftx") {
        input.queue_axis("controller_x", dead_zone(e.value));
    } else if (e.control == "lefty") {
        input.queue_axis("joystick_y", -dead_zone(e.value));  // the stick's down is positive
    } else if (e.control == "righttrigger") {
        // A trigger sends many values during one pull; hold() reduces them to one press above 0.5
        // and one release at 0.5 or below.
        hold(e.control, "throttle", e.value > kTriggerPressed);
    } else if (e.control == "lefttrigger") {
        hold(e.control, "brake", e.value > kTriggerPressed);
    }
}

void WindowInputBridge::controller_button(const WindowEvent& e) {
    const bool down = e.type == WindowEventType::controller_button_down;
    static const std::map<std::string, std::string> kButtons = {
        {"dpleft", "left"}, {"dpright", "right"}, {"dpup", "throttle"}, {"dpdown", "brake"}};
    // Buttons without an entry in kButtons are ignored.
    if (auto mapped = kButtons.find(e.control); mapped != kButtons.end())
        hold(e.control, mapped->second, down);
}

}  // namespace tg::gl
