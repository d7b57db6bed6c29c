/*
 * Plays a cutscene from one clock, time_, that drives clips on objects, camera switches and timed
 * cues. Each advance first fires the cues passed in that step and then calls show for the new
 * time. Cues fire as the clock crosses them, while show works from the time alone, which is why
 * seek can call it without firing anything. A cue may stop the timeline or disable its object, so
 * the state is checked again after the cues have run.
 */
#include <algorithm>
#include <cmath>

#include "platform/animation.h"
#include "platform/log.h"

namespace tg {

void CutsceneTimeline::awake() {
    AnimationSystem::of(world()).add(*this);
}

void CutsceneTimeline::on_enable() {
    if (play_on_enable_) play();
}

// Enabling again does not continue the scene: it starts over if play_on_enable_ is set, and
// otherwise waits for play or resume.
void CutsceneTimeline::on_disable() {
    playing_ = false;
}

void CutsceneTimeline::add_object_track(Object& target, ClipPtr clip, float start) {
    // show applies an object track's clip without a null check, so a null clip has to be refused
    // here. A camera track may have none and then only switches its camera.
    if (!clip || !std::isfinite(start) || start < 0) {
        log().error("CutsceneTimeline " + name() +
                    ": an object track needs a clip and a start of at least 0");
        return;
    }
    tracks_.push_back({target.ref(), std::move(clip), start, 0, false, -1});
}

void CutsceneTimeline::add_camera_track(Object& camera, ClipPtr clip, float start, float end) {
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end < start) {
        log().error("CutsceneTimeline " + name() + ": a camera track needs 0 <= start <= end");
        return;
    }
    tracks_.push_back({camera.ref(), std::move(clip), start, end, true, -1});
}

void CutsceneTimeline::add_activation(float time, Object& target, bool active) {
    if (!std::isfinite(time) || time < 0) {
        log().error("CutsceneTimeline " + name() + ": an activation needs a time of at least 0");
        return;
    }
    cues_.push_back({time, target.ref(), active, {}, {}});
    // fire_cues walks the list in order, so it must stay sorted by time. The stable sort lets cues
    // at the same time fire in the order they were added.
    std::stable_sort(cues_.begin(), cues_.end(),
                     [](const Cue& a, const Cue& b) { return a.time < b.time; });
}

void CutsceneTimeline::add_event(float time, std::string name, std::function<void()> call) {
    if (!std::isfinite(time) || time < 0) {
        log().error("CutsceneTimeline " + this->name() + ": an event needs a time of at least 0");
        return;
    }
    cues_.push_back({time, {}, false, std::move(name), std::move(call)});
    std::stable_sort(cues_.begin(), cues_.end(),
                     [](const Cue& a, const Cue& b) { return a.time < b.time; });
}

float CutsceneTimeline::content_end() const {
    float end = 0;
    for (const auto& t : tracks_) {
        // An object track starting at 2 with a clip of length 3 ends at 5. A camera track counts
        // to its end or its clip's end, whichever is later. A looping clip counts for one round.
        float clip_end = t.start + (t.clip ? t.clip->length() : 0);
        end = std::max(end, t.camera ? std::max(t.end, clip_end) : clip_end);
    }
    for (const auto& c : cues_) end = std::max(end, c.time);
    return end;
}

float CutsceneTimeline::duration() const {
    // A negative duration_ means that none is set and the content decides; set_duration accepts 0
    // and up, so a set value takes over even when shorter than the content.
    return duration_ >= 0 ? duration_ : content_end();
}

void CutsceneTimeline::set_duration(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        log().error("CutsceneTimeline " + name() + ": duration must be at least 0");
        return;
    }
    duration_ = seconds;
}

void CutsceneTimeline::play() {
    time_ = 0;
    // Makes the first advance include time 0 itself; without it a cue at 0 would be missed.
    at_start_ = true;
    playing_ = true;
    // -1 matches neither 0 nor 1, so the next show sets every camera on or off again, whatever the
    // last run left behind.
    for (auto& t : tracks_) t.shown = -1;
}

void CutsceneTimeline::stop() {
    playing_ = false;
}

// Leaves time_ and at_start_ alone, so playing goes on from where stop or seek left it.
void CutsceneTimeline::resume() {
    playing_ = true;
}

void CutsceneTimeline::seek(float seconds) {
    if (!std::isfinite(seconds)) return;
    time_ = std::clamp(seconds, 0.0f, duration());
    // Cues that are jumped over do not fire, nor does one exactly at the new time: after a seek to
    // 5, a step of 0.5 fires those after 5 and up to 5.5.
    at_start_ = false;
    show(time_);
}

void CutsceneTimeline::show(float t) {
    for (auto& track : tracks_) {
        Object* target = track.target.get();
        if (!target) continue;
        if (track.camera) {
            // The end is excluded so that cameras set for 0 to 3 and 3 to 6 swap cleanly: at 3
            // only the second is on.
            int inside = (t >= track.start && t < track.end) ? 1 : 0;
            // Calls set_active only on a change, so a camera switched by other code keeps that
            // state until the track next starts or ends.
            if (inside != track.shown) {
                track.shown = inside;
                target->set_active(inside == 1);
            }
            if (inside && track.clip) track.clip->apply(target->transform(), t - track.start);
        } else if (t >= track.start) {
            track.clip->apply(target->transform(), t - track.start);
        }
    }
}

// Fires the cues in (from, to], or [from, to] when the pass begins at the very start.
void CutsceneTimeline::fire_cues(float from, float to, bool include_from) {
    // Cues may add cues or destroy things; walk by index over the cues that existed.
    const std::size_t count = cues_.size();
    for (std::size_t i = 0; i < count && i < cues_.size(); ++i) {
        const float at = cues_[i].time;
        // Leaving out the start keeps a cue from firing twice: one at 1.1 fires in the step from
        // 1.0 to 1.1, not in the step that begins at 1.1.
        bool due = include_from ? (at >= from && at <= to) : (at > from && at <= to);
        if (!due) continue;
        time_ = at;  // a call sees the timeline at its own time
        if (cues_[i].call) {
            fired_.push_back(cues_[i].name);
            auto call = cues_[i].call;  // the cue list may change inside the call
            call();
        } else if (Object* target = cues_[i].target.get()) {
            target->set_active(cues_[i].active);
        }
        if (!playing_) return;  // a cue stopped the timeline
    }
}

void CutsceneTimeline::advance(float dt) {
    if (!playing_) return;
    const float end = duration();
    float from = time_;
    bool include_from = at_start_;
    at_start_ = false;
    float to = from + dt;
    // The step is split at the end: with length 10, a step of 0.5 from 9.8 fires the cues after
    // 9.8 up to 10, then those from 0 to 0.3, with 0 included. A step longer than several rounds
    // still makes only these two passes.
    if (wrap_ == TimelineWrap::Loop && end > 0 && to >= end) {
        fire_cues(from, end, include_from);
        to = std::fmod(to, end);
        from = 0;
        include_from = true;
        if (!playing_) return;
    }
    if (wrap_ == TimelineWrap::Hold) to = std::min(to, end);
    fire_cues(from, to, include_from);
    // After a stop by a cue, time_ stays at that cue's time and no later pose is shown.
    if (!playing_ || !is_active_and_enabled()) return;
    time_ = to;
    show(time_);
    if (wrap_ == TimelineWrap::Hold && time_ >= end) {
        // Cleared before the event, so that a listener can call play and have it last.
        playing_ = false;
        finished.raise();
    }
}

}  // namespace tg
