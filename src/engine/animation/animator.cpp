/*
 * Runs a small state machine in which each state plays one clip on this object's transform. awake
 * registers the animator with AnimationSystem, whose pass calls advance while the animator is
 * enabled. Triggers wait in raised_ until a transition uses them or reset_trigger clears them.
 * Entry, play and transitions all change state through enter, which restarts the state's clock,
 * poses the first frame and then tells listeners.
 */
#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/log.h"

namespace tg {

void Animator::awake() {
    AnimationSystem::of(world()).add(*this);
}

// Enabling starts over from the entry state, not from where the animator was when disabled. Raised
// triggers are not cleared here, so one set earlier can still cause a transition on the next
// advance.
void Animator::on_enable() {
    enter_entry_state();
}

void Animator::enter_entry_state() {
    // Without an entry name the first state added is used. With no states, or a name that matches
    // none, nothing is entered.
    const State* entry =
        find_state(entry_.empty() && !states_.empty() ? states_.front().name : entry_);
    if (entry) enter(*entry);
}

void Animator::add_state(std::string name, ClipPtr clip) {
    if (clip && clip->rejected_keys() > 0) {
        log().warning("Animator " + this->name() + ": clip \"" + clip->name() + "\" lost " +
                      std::to_string(clip->rejected_keys()) + " broken keys");
    }
    // Adding a name again swaps the clip in place, so the state keeps its position and the default
    // entry state does not change.
    for (auto& s : states_) {
        if (s.name == name) {
            s.clip = std::move(clip);
            return;
        }
    }
    states_.push_back({std::move(name), std::move(clip)});
}

void Animator::add_transition(std::string trigger, std::string to_state, std::string from_state) {
    transitions_.push_back({std::move(trigger), std::move(to_state), std::move(from_state)});
}

void Animator::set_entry_state(std::string name) {
    entry_ = std::move(name);
}

bool Animator::has_state(std::string_view name) const {
    return find_state(name) != nullptr;
}

const Animator::State* Animator::find_state(std::string_view name) const {
    for (const auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

bool Animator::play(std::string_view state) {
    const State* s = find_state(state);
    if (!s) {
        log().error("Animator " + name() + ": no state \"" + std::string(state) + "\"");
        return false;
    }
    enter(*s);
    return true;
}

bool Animator::state_finished() const {
    // No current state, or a state without a clip, counts as finished, so a caller waiting on it
    // is not held up. A looping clip never finishes.
    const State* s = find_state(current_);
    if (!s || !s->clip) return true;
    return s->clip->wrap() == AnimationWrap::Once && state_time_ >= s->clip->length();
}

void Animator::set_trigger(std::string_view name) {
    // The history records repeated calls too, while raised_ holds a name at most once, so one
    // reset clears it.
    history_.emplace_back(name);
    while (history_.size() > kTriggerHistoryLimit) history_.pop_front();
    if (!is_trigger_set(name)) raised_.emplace_back(name);
}

void Animator::reset_trigger(std::string_view name) {
    std::erase(raised_, std::string(name));
}

bool Animator::is_trigger_set(std::string_view name) const {
    return std::find(raised_.begin(), raised_.end(), name) != raised_.end();
}

const std::string& Animator::last_trigger() const {
    // Gives the returned reference something lasting to point at while the history is empty.
    static const std::string kNone;
    return history_.empty() ? kNone : history_.back();
}

void Animator::set_speed(float speed) {
    if (!std::isfinite(speed) || speed < 0) {
        log().error("Animator " + name() + ": speed must be a finite number of at least 0");
        return;
    }
    speed_ = speed;
}

void Animator::enter(const State& state) {
    current_ = state.name;
    state_time_ = 0;
    // Must follow the two assignments, since it reads current_ and state_time_. Listeners are told
    // last and so find the new state already in place.
    apply_pose();
    state_changed.raise(current_);
}

// Transitions are tried in the order added; the first whose trigger is up wins.
bool Animator::take_transition() {
    for (const auto& t : transitions_) {
        // An empty from matches whatever state is current. A trigger that no transition can use
        // yet stays raised, and may be taken later once the right state is reached.
        if (!t.from.empty() && t.from != current_) continue;
        if (!is_trigger_set(t.trigger)) continue;
        const State* to = find_state(t.to);
        if (!to) continue;
        // Cleared before enter, so that a listener of state_changed can raise the same trigger
        // again without losing it.
        reset_trigger(t.trigger);
        enter(*to);
        return true;
    }
    return false;
}

void Animator::apply_pose() {
    const State* s = find_state(current_);
    if (s && s->clip) s->clip->apply(transform(), state_time_);
}

void Animator::advance(float dt) {
    if (current_.empty()) enter_entry_state();  // states were added after it was enabled
    if (take_transition()) return;              // the new state shows its first frame this frame
    // Speed scales the clock only: at speed 0 the pose stands still, yet triggers still cause
    // transitions. state_time_ may run past the clip's length, as the clip wraps or clamps it
    // itself.
    state_time_ += dt * speed_;
    apply_pose();
}

}  // namespace tg
