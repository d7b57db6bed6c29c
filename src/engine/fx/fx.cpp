/*
 * Adds the running camera shakes into one offset per update, and keeps the rain effect's settings
 * in range. shake_once queues a shake, update ages and sums them, and apply swaps the previous
 * offset on the transform for the new one, which works only while the stored offsets match what
 * was last applied.
 */
#include "platform/fx.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

namespace tg {

namespace {

// Smooth jitter in -1..1, different for each seed.
float jitter(float t, float seed) {
    return 0.6f * std::sin(t * 6.1f + seed) + 0.4f * std::sin(t * 14.3f + seed * 1.7f);
}

}  // namespace

// With fade_in 0.5 and fade_out 2, strength is 0.5 at age 0.25, 1 at age 0.5 and 0.5 again at age
// 1.5.
float Shake::strength() const {
    if (age < fade_in) return fade_in > 0 ? age / fade_in : 1.0f;
    if (fade_out <= 0) return 0;
    return std::clamp(1 - (age - fade_in) / fade_out, 0.0f, 1.0f);
}

void CameraShaker::shake_once(float magnitude, float roughness, float fade_in, float fade_out) {
    // A NaN let through would stay in the transform, since apply builds each new position from the
    // last.
    auto usable = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
    next_seed_ += 2.39996f;  // golden angle: seeds that never line up
    shakes_.push_back(
        {usable(magnitude), usable(roughness), usable(fade_in), usable(fade_out), 0, next_seed_});
}

void CameraShaker::update() {
    const float dt = time().delta_time();
    Vec3 position{}, rotation{};
    for (Shake& s : shakes_) {
        s.age += dt;
        if (s.finished()) continue;
        const float amount = s.magnitude * s.strength();
        const float t = s.age * s.roughness;
        Vec3 noise{jitter(t, s.seed), jitter(t, s.seed + 11), jitter(t, s.seed + 23)};
        position += scale(noise, position_influence_) * amount;
        rotation += scale(noise, rotation_influence_) * amount;
    }
    std::erase_if(shakes_, [](const Shake& s) { return s.finished(); });
    // Runs even when no shake is left, so that the last offset is taken out again.
    apply(position, rotation);
}

void CameraShaker::on_disable() {
    shakes_.clear();
    apply({}, {});
}

void CameraShaker::apply(Vec3 position_offset, Vec3 rotation_offset) {
    Transform& t = transform();
    t.set_local_position(t.local_position() - position_offset_ + position_offset);
    // The old offset is the rightmost factor, so its inverse cancels it there before the new one
    // goes on.
    t.set_local_rotation(t.local_rotation() * Quat::euler(rotation_offset_).inverse() *
                         Quat::euler(rotation_offset));
    position_offset_ = position_offset;
    rotation_offset_ = rotation_offset;
}

void ScreenRaindrops::set_quality(int level) {
    quality_ = std::clamp(level, 1, 3);
}

void ScreenRaindrops::set_fade(float fade) {
    // A NaN or infinite value leaves the previous setting in place.
    if (std::isfinite(fade)) fade_ = std::clamp(fade, 0.0f, 1.0f);
}

void ScreenRaindrops::set_intensity(float intensity) {
    if (std::isfinite(intensity)) intensity_ = std::max(0.0f, intensity);
}

}  // namespace tg
