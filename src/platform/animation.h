#pragma once
// Animation: keyframe clips on transforms, animators that play them as states switched by
// named triggers, and cutscene timelines that lay clips out on object and camera tracks with
// activation events at fixed times.
//
//   auto open = std::make_shared<AnimationClip>("Open");
//   open->add_euler("Arm", {{0, {0, 0, 0}}, {1, {0, 0, 90}, Ease::InOutSine}});
//   auto& anim = gate.add_component<Animator>();
//   anim.add_state("Closed", nullptr);          // the entry state: holds the pose
//   anim.add_state("Open", open);
//   anim.add_transition("Open", "Open");        // trigger "Open" -> state "Open"
//   anim.set_trigger("Open");
//
// Animators and timelines advance once per frame in the frame loop's tween phase (after
// routines, before late_update), by the scaled frame time unless told to ignore the time scale;
// at a time scale of 0 they hold. Timelines run before animators, so a trigger set by a
// timeline event is taken by the animator in the same frame. Clips write local position,
// rotation and scale; an object whose tracks are named by a child path animates that child.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace tg {

// ---- clips ------------------------------------------------------------------------------

// Once: the clip stops on its last frame. Loop: it starts over at its end.
enum class AnimationWrap { Once, Loop };

// `ease` shapes the way from this key to the next (Linear: straight; any other ease of the
// tweening library, e.g. InOutSine, for a soft start and stop).
struct Vec3Key {
    float time = 0;
    Vec3 value;
    Ease ease = Ease::Linear;
};
struct QuatKey {
    float time = 0;
    Quat value;
    Ease ease = Ease::Linear;
};

enum class TrackProperty { LocalPosition, LocalRotation, LocalScale };

struct TransformTrack {
    std::string path;  // a child path from the animated object ('/'-joined), empty: itself
    TrackProperty property = TrackProperty::LocalPosition;
    std::vector<Vec3Key> vectors;    // position and scale keys, by time
    std::vector<QuatKey> rotations;  // rotation keys, by time (turned the short way)
};

// Keyframes on transforms. Keys are kept in time order; keys with negative or non-finite
// times or values are refused and counted, so a broken authored clip still plays the rest.
class AnimationClip {
  public:
    explicit AnimationClip(std::string name, AnimationWrap wrap = AnimationWrap::Once);

    const std::string& name() const { return name_; }
    AnimationWrap wrap() const { return wrap_; }
    void set_wrap(AnimationWrap wrap) { wrap_ = wrap; }

    AnimationClip& add_position(std::string path, std::vector<Vec3Key> keys);
    AnimationClip& add_scale(std::string path, std::vector<Vec3Key> keys);
    AnimationClip& add_rotation(std::string path, std::vector<QuatKey> keys);
    // Rotation keys given as Euler angles in degrees.
    AnimationClip& add_euler(std::string path, std::vector<Vec3Key> keys);

    const std::vector<TransformTrack>& tracks() const { return tracks_; }
    // The time of the last key of any track (0 for an empty clip).
    float length() const { return length_; }
    int rejected_keys() const { return rejected_keys_; }

    // The clip's local time for a play time: wrapped for a loop, held at the end otherwise.
    float local_time(float play_time) const;
    // Writes every track's value at play time `t` to the transforms under `root`. Tracks
    // whose path names no child are skipped.
    void apply(Transform& root, float t) const;

  private:
    TransformTrack& track(std::string path, TrackProperty property);

    std::string name_;
    AnimationWrap wrap_;
    std::vector<TransformTrack> tracks_;
    float length_ = 0;
    int rejected_keys_ = 0;
};
using ClipPtr = std::shared_ptr<const AnimationClip>;

// The value of position or scale keys at time t (the first key before it, the last after it).
Vec3 sample_keys(const std::vector<Vec3Key>& keys, float t);
Quat sample_keys(const std::vector<QuatKey>& keys, float t);

// ---- animators --------------------------------------------------------------------------

// Plays one state (a clip) at a time on its object. Triggers are named flags: set_trigger
// raises one; at the next advance a transition waiting for it (from the current state, or
// from any state) takes it down and switches state, the new clip starting from its beginning.
// A trigger no transition waits for stays up until a transition takes it or reset_trigger.
// A disabled animator holds its pose and keeps its raised triggers; each time it is enabled it
// starts over in its entry state (the first state added unless set_entry_state says).
class Animator : public Component {
  public:
    static constexpr std::size_t kTriggerHistoryLimit = 64;

    // A null clip is a state that holds the current pose. Adding a name twice replaces it.
    void add_state(std::string name, ClipPtr clip);
    // From a named state only, or from any state when `from_state` is empty.
    void add_transition(std::string trigger, std::string to_state, std::string from_state = {});
    void set_entry_state(std::string name);
    bool has_state(std::string_view name) const;

    // Switches to a state at once, from the start of its clip; unknown names are refused
    // with an error and change nothing.
    bool play(std::string_view state);
    const std::string& current_state() const { return current_; }
    float state_time() const { return state_time_; }  // seconds since the state began
    // Whether the current state's clip has reached its end (a looping clip never has).
    bool state_finished() const;

    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool is_trigger_set(std::string_view name) const;
    // Every trigger set, oldest first, the most recent kTriggerHistoryLimit of them.
    const std::deque<std::string>& trigger_history() const { return history_; }
    const std::string& last_trigger() const;

    float speed() const { return speed_; }
    void set_speed(float speed);
    bool ignore_time_scale() const { return ignore_time_scale_; }
    void set_ignore_time_scale(bool on) { ignore_time_scale_ = on; }

    // Raised when a state switches, with the new state's name.
    Event<const std::string&> state_changed;

    // One advance by dt seconds (the animation system calls it every frame).
    void advance(float dt);

  protected:
    void awake() override;
    void on_enable() override;

  private:
    struct State {
        std::string name;
        ClipPtr clip;
    };
    struct Transition {
        std::string trigger;
        std::string to;
        std::string from;
    };
    const State* find_state(std::string_view name) const;
    void enter_entry_state();
    bool take_transition();
    void enter(const State& state);
    void apply_pose();

    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::string entry_;
    std::string current_;
    float state_time_ = 0;
    std::vector<std::string> raised_;
    std::deque<std::string> history_;
    float speed_ = 1;
    bool ignore_time_scale_ = false;
};

// ---- cutscene timelines -----------------------------------------------------------------

// Hold: stops at its end and keeps the last pose. Loop: starts over.
enum class TimelineWrap { Hold, Loop };

// Clips laid out in time on the objects of a cutscene. An object track plays a clip on its
// target from `start` on (clip time = timeline time - start); before its start it leaves the
// target alone, and tracks on one target apply in the order added, so a later shot wins over
// an earlier one that holds its last frame. A camera track does the same on a camera's object and
// keeps that object active only while the timeline is inside the track's span [start, end), so
// shots cut from camera to camera. Activation events switch an object on or off, and call events
// run a function, when the playhead passes their time (never again on the way back); while a
// call runs, time() reads the event's own time.
//
// A timeline plays from the start each time it is enabled (unless play_on_enable is off) and
// stops when disabled. At its end a Hold timeline raises `finished` once and stops.
class CutsceneTimeline : public Component {
  public:
    void add_object_track(Object& target, ClipPtr clip, float start = 0);
    void add_camera_track(Object& camera, ClipPtr clip, float start, float end);
    void add_activation(float time, Object& target, bool active);
    void add_event(float time, std::string name, std::function<void()> call);

    // The timeline's length: the end of its last track or event unless set.
    float duration() const;
    void set_duration(float seconds);
    TimelineWrap wrap() const { return wrap_; }
    void set_wrap(TimelineWrap wrap) { wrap_ = wrap; }
    bool play_on_enable() const { return play_on_enable_; }
    void set_play_on_enable(bool on) { play_on_enable_ = on; }
    bool ignore_time_scale() const { return ignore_time_scale_; }
    void set_ignore_time_scale(bool on) { ignore_time_scale_ = on; }

    void play();    // from the start
    void stop();    // stays where it is
    void resume();  // on from where it stopped
    bool playing() const { return playing_; }
    float time() const { return time_; }
    // Jumps to a time and shows it; events between are skipped, not fired.
    void seek(float seconds);
    // Names of the call events fired so far, in order (for tests and the debug overlay).
    const std::vector<std::string>& fired_events() const { return fired_; }

    Event<> finished;

    // One advance by dt seconds (the animation system calls it every frame).
    void advance(float dt);

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    struct Track {
        Ref<Object> target;
        ClipPtr clip;
        float start = 0;
        float end = 0;  // camera tracks only
        bool camera = false;
        int shown = -1;  // camera tracks: the activity last applied (-1 none yet)
    };
    struct Cue {
        float time = 0;
        Ref<Object> target;  // activation cues
        bool active = false;
        std::string name;  // call cues
        std::function<void()> call;
    };
    void show(float t);
    void fire_cues(float from, float to, bool include_from);
    float content_end() const;

    std::vector<Track> tracks_;
    std::vector<Cue> cues_;
    float duration_ = -1;
    TimelineWrap wrap_ = TimelineWrap::Hold;
    bool play_on_enable_ = true;
    bool ignore_time_scale_ = false;
    bool playing_ = false;
    bool at_start_ = true;  // cues at time 0 fire on the first advance
    float time_ = 0;
    std::vector<std::string> fired_;
};

// ---- the animation system ---------------------------------------------------------------

class AnimationSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::animation;
    // This world's animation system (created on first use).
    static AnimationSystem& of(World& world);

    void add(Animator& animator) { animators_.emplace_back(animator); }
    void add(CutsceneTimeline& timeline) { timelines_.emplace_back(timeline); }
    void advance_tweens(World& world) override;

  private:
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<CutsceneTimeline>> timelines_;
};

}  // namespace tg
