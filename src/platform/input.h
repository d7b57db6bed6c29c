#pragma once
// The input state that game code reads: named keys and buttons (held, went down, went up this
// frame), axis values and the pointer. Backends and the script driver queue changes; they take
// effect in the next frame's platform-events phase, so every component of a frame sees the
// same state. A key that goes down and up between two frames still reports both edges.
//
// Key names are the game's own: "throttle", "brake", "left", "right", "horn", ...
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace tg {

class World;
class Time;

class Input {
  public:
    // This world's input state (created on first use).
    static Input& of(World& world);

    explicit Input(const Time& time) : time_(time) {}

    // Game side.
    bool key(std::string_view name) const;       // held now
    bool key_down(std::string_view name) const;  // went down this frame
    bool key_up(std::string_view name) const;    // went up this frame
    // -1..1; 0 until set.
    float axis(std::string_view name) const;
    // The keys held now, sorted by name.
    std::vector<std::string> held_keys() const;

    Vec2 pointer_position() const { return pointer_position_; }  // screen pixels, y up
    bool pointer_held() const { return pointer_held_; }
    bool pointer_down() const { return pointer_down_frame_ == frame(); }
    bool pointer_up() const { return pointer_up_frame_ == frame(); }

    // Backend side: applied at the next platform-events phase.
    void queue_key(std::string_view name, bool down);
    void queue_axis(std::string_view name, float value);
    // Releases every held key (the app went to the background, say).
    void queue_release_all();

  private:
    // The input system applies the queue at the start of each frame; the UI notes the pointer.
    friend class InputSystem;
    friend class UiSystem;
    void apply_queued();
    void note_pointer(Vec2 position, bool held);

    struct KeyState {
        bool held = false;
        std::int64_t down_frame = -1;
        std::int64_t up_frame = -1;
    };
    struct Change {
        enum class Kind { Key, Axis, ReleaseAll } kind;
        std::string name;
        bool down = false;
        float value = 0;
    };
    std::int64_t frame() const;
    const KeyState* find(std::string_view name) const;

    const Time& time_;
    std::map<std::string, KeyState, std::less<>> keys_;
    std::map<std::string, float, std::less<>> axes_;
    std::vector<Change> queue_;
    Vec2 pointer_position_{};
    bool pointer_held_ = false;
    std::int64_t pointer_down_frame_ = -1;
    std::int64_t pointer_up_frame_ = -1;
};

}  // namespace tg
