// The input state and the system that applies queued changes in the platform-events phase.
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/install.h"
#include "platform/world.h"

namespace tg {

// The first call for a world adds the system, and later calls find that one, so callers need no
// set-up step.
Input& Input::of(World& world) {
    if (auto* system = world.system<InputSystem>()) return system->input();
    return world.add_system<InputSystem>(world).input();
}

std::int64_t Input::frame() const {
    return time_.frame_count();
}

// Null means that no change for this name has been applied yet; the queries below read that as not
// held.
const Input::KeyState* Input::find(std::string_view name) const {
    auto it = keys_.find(name);
    return it == keys_.end() ? nullptr : &it->second;
}

bool Input::key(std::string_view name) const {
    const KeyState* k = find(name);
    return k && k->held;
}

// Compares frame numbers, so nothing has to be reset when the frame ends. A key pressed and
// released within one batch reports both key_down and key_up for that frame, while key is false.
bool Input::key_down(std::string_view name) const {
    const KeyState* k = find(name);
    return k && k->down_frame == frame();
}

bool Input::key_up(std::string_view name) const {
    const KeyState* k = find(name);
    return k && k->up_frame == frame();
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

std::vector<std::string> Input::held_keys() const {
    std::vector<std::string> out;
    for (const auto& [name, state] : keys_) {
        if (state.held) out.push_back(name);
    }
    return out;
}

void Input::queue_key(std::string_view name, bool down) {
    queue_.push_back({Change::Kind::Key, std::string(name), down, 0});
}

// NaN is dropped here because std::clamp would let it through; other values are limited, so 1.7 is
// queued as 1.
void Input::queue_axis(std::string_view name, float value) {
    if (std::isnan(value)) return;
    queue_.push_back(
        {Change::Kind::Axis, std::string(name), false, std::clamp(value, -1.0f, 1.0f)});
}

void Input::queue_release_all() {
    queue_.push_back({Change::Kind::ReleaseAll, {}, false, 0});
}

void Input::apply_queued() {
    auto changes = std::move(queue_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
    // changes are queued.
    queue_.clear();
    const std::int64_t now = frame();
    auto press = [now](KeyState& k, bool down) {
        // A repeated press of a held key changes nothing, so down_frame keeps the frame of the
        // real press.
        if (down == k.held) return;
        k.held = down;
        (down ? k.down_frame : k.up_frame) = now;
    };
    for (const Change& c : changes) {
        switch (c.kind) {
            case Change::Kind::Key:
                press(keys_[c.name], c.down);
                break;
            case Change::Kind::Axis:
                axes_[c.name] = c.value;
                break;
            // Changes apply in queue order, so a key pressed after the release in the same batch
            // stays held.
            case Change::Kind::ReleaseAll:
                for (auto& [name, state] : keys_) press(state, false);
                for (auto& [name, value] : axes_) value = 0;
                break;
        }
    }
}

// Takes effect at once, without the queue. The edges are found by comparing with the previous
// state, so pointer_held_ must be updated last.
void Input::note_pointer(Vec2 position, bool held) {
    pointer_position_ = position;
    if (held && !pointer_held_) pointer_down_frame_ = frame();
    if (!held && pointer_held_) pointer_up_frame_ = frame();
    pointer_held_ = held;
}

// ---- the system --------------------------------------------------------------------------

InputSystem::InputSystem(World& world) : input_(world.time()) {}

void InputSystem::begin_frame(World&) {
    input_.apply_queued();
}

void install_ui_systems(World& world) {
    // Called for its side effect of adding the input system; the returned reference is not needed.
    Input::of(world);
    UiSystem::of(world).font();  // fail now, with a clear message, if the font is missing
}

}  // namespace tg
