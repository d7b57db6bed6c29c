/*
 * Stores animation as keyed tracks and writes the pose for a given time onto a transform
 * hierarchy. The add calls drop broken keys, sort the rest and stretch length_ to the latest one,
 * and the sampling code relies on that order. apply first maps play time into the clip with
 * local_time, then samples each track and writes the result to the transform its path names. The
 * samplers deal with times at or outside the end keys themselves, so locate only sees times
 * between two keys.
 */
#include <algorithm>
#include <cmath>

#include "platform/animation.h"

namespace tg {

namespace {

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Also refuses a quaternion of almost zero length, which has no direction left for normalized() to
// keep.
bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           dot(q, q) > 1e-12f;
}

// Returns how many keys were dropped. The sort is stable so that two keys at one time make a step:
// with keys at 0, 1, 1 and 2, sampling at 1 starts from the second of the pair.
template <typename Key>
int keep_sound_keys(std::vector<Key>& keys) {
    auto broken = [](const Key& k) {
        return !std::isfinite(k.time) || k.time < 0 || !finite(k.value);
    };
    const auto before = keys.size();
    std::erase_if(keys, broken);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    return static_cast<int>(before - keys.size());
}

// The segment around t: index of the key at or before t, and the eased fraction to the next.
template <typename Key>
std::pair<std::size_t, float> locate(const std::vector<Key>& keys, float t) {
    // Needs t to lie at or after the first key and before the last, which the callers' early
    // returns see to; otherwise i or i + 1 would leave the list. With keys at 0, 1 and 3 and t =
    // 2, after points at the key for 3, i is 1 and u is 0.5 before easing.
    auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const Key& k) { return time < k.time; });
    std::size_t i = static_cast<std::size_t>(after - keys.begin()) - 1;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    return {i, evaluate_ease(a.ease, std::clamp(u, 0.0f, 1.0f))};
}

}  // namespace

Vec3 sample_keys(const std::vector<Vec3Key>& keys, float t) {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto [i, e] = locate(keys, t);
    return lerp(keys[i].value, keys[i + 1].value, e);
}

Quat sample_keys(const std::vector<QuatKey>& keys, float t) {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value.normalized();
    if (t >= keys.back().time) return keys.back().value.normalized();
    auto [i, e] = locate(keys, t);
    return slerp(keys[i].value.normalized(), keys[i + 1].value.normalized(), e);
}

AnimationClip::AnimationClip(std::string name, AnimationWrap wrap)
    : name_(std::move(name)), wrap_(wrap) {}

// The reference points into tracks_ and lasts only until the next track is added, so callers fill
// it at once.
TransformTrack& AnimationClip::track(std::string path, TrackProperty property) {
    tracks_.push_back(TransformTrack{std::move(path), property, {}, {}});
    return tracks_.back();
}

AnimationClip& AnimationClip::add_position(std::string path, std::vector<Vec3Key> keys) {
    rejected_keys_ += keep_sound_keys(keys);
    // A list with no usable key adds no track, so the target keeps its own position instead of
    // being set to the default value that sample_keys gives for an empty list.
    if (keys.empty()) return *this;
    length_ = std::max(length_, keys.back().time);
    track(std::move(path), TrackProperty::LocalPosition).vectors = std::move(keys);
    return *this;
}

AnimationClip& AnimationClip::add_scale(std::string path, std::vector<Vec3Key> keys) {
    rejected_keys_ += keep_sound_keys(keys);
    if (keys.empty()) return *this;
    length_ = std::max(length_, keys.back().time);
    track(std::move(path), TrackProperty::LocalScale).vectors = std::move(keys);
    return *this;
}

AnimationClip& AnimationClip::add_rotation(std::string path, std::vector<QuatKey> keys) {
    rejected_keys_ += keep_sound_keys(keys);
    if (keys.empty()) return *this;
    length_ = std::max(length_, keys.back().time);
    for (auto& k : keys) k.value = k.value.normalized();
    track(std::move(path), TrackProperty::LocalRotation).rotations = std::move(keys);
    return *this;
}

AnimationClip& AnimationClip::add_euler(std::string path, std::vector<Vec3Key> keys) {
    std::vector<QuatKey> rotations;
    rotations.reserve(keys.size());
    for (const auto& k : keys) {
        // A broken angle is passed on as a NaN quaternion so that add_rotation drops the key and
        // counts it in rejected_keys_.
        Quat q = finite(k.value) ? Quat::euler(k.value) : Quat{NAN, NAN, NAN, NAN};
        rotations.push_back({k.time, q, k.ease});
    }
    return add_rotation(std::move(path), std::move(rotations));
}

float AnimationClip::local_time(float play_time) const {
    // Written as a negated test so that NaN, like zero and negative times, gives the start of the
    // clip.
    if (!(play_time > 0)) return 0;
    // For a clip of length 4, play time 9 gives 1 when looping and 4 otherwise. The length test
    // keeps fmod from dividing by zero, which would give NaN.
    if (wrap_ == AnimationWrap::Loop && length_ > 0) return std::fmod(play_time, length_);
    return std::min(play_time, length_);
}

void AnimationClip::apply(Transform& root, float t) const {
    const float local = local_time(t);
    for (const auto& track : tracks_) {
        Transform* target = track.path.empty() ? &root : root.find(track.path);
        // A path that matches nothing skips just this track; the others still move.
        if (!target) continue;
        switch (track.property) {
            case TrackProperty::LocalPosition:
                target->set_local_position(sample_keys(track.vectors, local));
                break;
            case TrackProperty::LocalScale:
                target->set_local_scale(sample_keys(track.vectors, local));
                break;
            case TrackProperty::LocalRotation:
                target->set_local_rotation(sample_keys(track.rotations, local));
                break;
        }
    }
}

}  // namespace tg
