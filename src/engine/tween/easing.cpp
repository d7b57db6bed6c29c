/*
 * Turns a progress value t into an eased value for a chosen curve, and gives each curve its name
 * as text. The evaluator is one switch: simple curves are written out in place, while the power
 * and bounce families go through small helpers. Nothing is stored between calls, so the result
 * depends on the curve and t alone. Progress is meant to run from 0 to 1, and the curves start at
 * 0 and end at 1, up to float rounding. Back and elastic curves leave that range on the way, so a
 * caller must not assume the result stays inside it.
 */
#include <cmath>
#include <numbers>

#include "platform/tween.h"

namespace tg {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Sets how far the back curves overshoot: with this value InBack dips to about -0.1 near t = 0.42.
constexpr float kBack = 1.70158f;
// Each half of InOutBack is scaled to half height, which would halve the dip too; the larger
// factor brings it back to about 0.1.
constexpr float kBackInOut = kBack * 1.525f;
// Angle per unit of 10 * t, so one swing lasts 3 units, or 0.3 of the progress.
constexpr float kElastic = 2 * kPi / 3;
// Used with 20 * t, so one swing lasts 4.5 / 20 = 0.225 of the progress.
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// Four parabolas joined where the value touches 1. As n equals d * d, the first reaches 1 exactly
// at t = 1 / d; each later one is centred on its own span and raised so both its ends are at 1
// again. For t = 0.5 the second applies: t becomes about -0.045 and the result is 0.7656.
float out_bounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In, out and in-out of a power curve t^n.
float in_power(float t, int n) {
    return std::pow(t, static_cast<float>(n));
}
float out_power(float t, int n) {
    return 1 - std::pow(1 - t, static_cast<float>(n));
}
// The factor 2^(n-1) makes the halves meet at 0.5: for n = 3, 4 * 0.125 = 0.5 from the left and 1
// - 1 / 2 from the right.
float in_out_power(float t, int n) {
    return t < 0.5f ? std::pow(2.0f, static_cast<float>(n - 1)) * std::pow(t, static_cast<float>(n))
                    : 1 - std::pow(-2 * t + 2, static_cast<float>(n)) / 2;
}

}  // namespace

// Does not clamp t: Linear, for one, hands back whatever it is given.
float evaluate_ease(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return in_out_power(t, 2);
        case Ease::InCubic:
            return in_power(t, 3);
        case Ease::OutCubic:
            return out_power(t, 3);
        case Ease::InOutCubic:
            return in_out_power(t, 3);
        case Ease::InQuart:
            return in_power(t, 4);
        case Ease::OutQuart:
            return out_power(t, 4);
        case Ease::InOutQuart:
            return in_out_power(t, 4);
        case Ease::InQuint:
            return in_power(t, 5);
        case Ease::OutQuint:
            return out_power(t, 5);
        case Ease::InOutQuint:
            return in_out_power(t, 5);
        case Ease::InExpo:
            // The power alone gives 2^-10, about 0.001, at t = 0, so the start is pinned to an
            // exact 0.
            return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2
                            : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            // The max keeps the root's argument from going negative when t strays past 1, which
            // would give NaN.
            return 1 - std::sqrt(std::max(0.0f, 1 - t * t));
        case Ease::OutCirc:
            return std::sqrt(std::max(0.0f, 1 - (t - 1) * (t - 1)));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(std::max(0.0f, 1 - 4 * t * t))) / 2
                            : (std::sqrt(std::max(0.0f, 1 - (2 - 2 * t) * (2 - 2 * t))) + 1) / 2;
        case Ease::InBack:
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            constexpr float c = kBackInOut;
            // Both halves give 0.5 at the middle, whatever c is.
            if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
            float u = 2 * t - 2;
            return (u * u * ((c + 1) * u + c) + 2) / 2;
        }
        case Ease::InElastic:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            // The 10.75 shift puts the sine at a quarter swing when t = 1, where the formula
            // reaches 1 by itself.
            return -std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * kElastic);
        case Ease::OutElastic:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return std::pow(2.0f, -10 * t) * std::sin((10 * t - 0.75f) * kElastic) + 1;
        case Ease::InOutElastic:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            // At t = 0.5 the sine's angle is -1.125 * kElasticInOut, a quarter swing back, so both
            // branches give 0.5.
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) *
                                std::sin((20 * t - 11.125f) * kElasticInOut)) /
                                  2
                            : std::pow(2.0f, -20 * t + 10) *
                                      std::sin((20 * t - 11.125f) * kElasticInOut) / 2 +
                                  1;
        case Ease::InBounce:
            // OutBounce turned half round: time and value both run backwards.
            return 1 - out_bounce(1 - t);
        case Ease::OutBounce:
            return out_bounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - out_bounce(1 - 2 * t)) / 2 : (1 + out_bounce(2 * t - 1)) / 2;
    }
    // A value no case handles eases linearly.
    return t;
}

// Returns string literals, so the caller never frees them and they stay valid for the whole run.
const char* to_string(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
        case Ease::InQuart:
            return "InQuart";
        case Ease::OutQuart:
            return "OutQuart";
        case Ease::InOutQuart:
            return "InOutQuart";
        case Ease::InQuint:
            return "InQuint";
        case Ease::OutQuint:
            return "OutQuint";
        case Ease::InOutQuint:
            return "InOutQuint";
        case Ease::InExpo:
            return "InExpo";
        case Ease::OutExpo:
            return "OutExpo";
        case Ease::InOutExpo:
            return "InOutExpo";
        case Ease::InCirc:
            return "InCirc";
        case Ease::OutCirc:
            return "OutCirc";
        case Ease::InOutCirc:
            return "InOutCirc";
        case Ease::InBack:
            return "InBack";
        case Ease::OutBack:
            return "OutBack";
        case Ease::InOutBack:
            return "InOutBack";
        case Ease::InElastic:
            return "InElastic";
        case Ease::OutElastic:
            return "OutElastic";
        case Ease::InOutElastic:
            return "InOutElastic";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    return "?";
}

}  // namespace tg
