#pragma once
// Game time as the frame loop keeps it: scaled and real, per frame and per fixed step.
#include <cstdint>

namespace tg {

class Time {
  public:
    static constexpr float kFixedDelta = 0.02f;
    static constexpr float kMaxFrameDelta = 1.0f / 3.0f;  // a long hitch counts as this much

    float time_scale() const { return time_scale_; }
    // Negative or non-finite scales are refused (the scale stays as it was).
    bool set_time_scale(float scale);

    // Scaled seconds of this frame, or of the fixed step while fixed updates run.
    float delta_time() const { return in_fixed_step_ ? kFixedDelta * time_scale_ : delta_; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    float fixed_delta_time() const { return kFixedDelta; }
    double time() const { return scaled_; }            // scaled seconds since start
    double real_time() const { return real_; }         // real seconds since start
    double fixed_time() const { return fixed_time_; }  // scaled time of the last fixed step
    std::int64_t frame_count() const { return frames_; }

  private:
    friend class World;
    float time_scale_ = 1.0f;
    float delta_ = 0;
    float unscaled_delta_ = 0;
    double scaled_ = 0;
    double real_ = 0;
    double fixed_time_ = 0;
    double fixed_owed_ = 0;
    std::int64_t frames_ = 0;
    bool in_fixed_step_ = false;
};

}  // namespace tg
