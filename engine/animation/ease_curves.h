// The easing curves, inline for the tween pass, which evaluates one per running tween a frame;
// everything else calls Evaluate (ease.h).
#pragma once
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/animation/ease.h"

namespace reef::ease_curves {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kBack = 1.70158f;
// About 2.595. InOutBack draws each half at half height, so it takes a larger constant to keep a
// visible overshoot.
inline constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of the same steepness, each shifted to its own lowest point and raised. For t =
// 0.5 the second applies: 0.5 - 1.5 / 2.75 is about -0.0455, its square times 7.5625 is 0.0156,
// and adding 0.75 gives about 0.766.
inline float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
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

// Needs n of 1 or more; the callers here pass 2 to 5.
inline float Pow(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}

// In, out and in-out forms of t^n.
inline float InPow(float t, int n) {
    return Pow(t, n);
}
inline float OutPow(float t, int n) {
    return 1 - Pow(1 - t, n);
}
inline float InOutPow(float t, int n) {
    // Two half-size curves that meet at 0.5. With n = 2, t = 0.25 gives 0.125 and t = 0.75 gives
    // 0.875.
    return t < 0.5f ? Pow(2 * t, n) / 2 : 1 - Pow(2 - 2 * t, n) / 2;
}

[[gnu::always_inline]] inline float EvaluateEase(Ease ease, float t) {
    // Also keeps the square roots of the circular curves from getting a negative argument.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return InPow(t, 2);
        case Ease::Unset:
        case Ease::OutQuad: return OutPow(t, 2);
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return InPow(t, 3);
        case Ease::OutCubic: return OutPow(t, 3);
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return InPow(t, 4);
        case Ease::OutQuart: return OutPow(t, 4);
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return InPow(t, 5);
        case Ease::OutQuint: return OutPow(t, 5);
        case Ease::InOutQuint: return InOutPow(t, 5);
        // The power alone would give about 0.001 at t = 0, so the end is pinned to exactly 0.
        case Ease::InExpo: return t == 0 ? 0 : std::exp2(10 * t - 10);
        case Ease::OutExpo: return t == 1 ? 1 : 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
        case Ease::InElastic:
            if (t == 0 || t == 1) return t;
            return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
        case Ease::OutElastic:
            if (t == 0 || t == 1) return t;
            return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
        case Ease::InOutElastic: {
            if (t == 0 || t == 1) return t;
            // Shared by both halves. At t = 0.5 the sine is -1 and both forms give 0.5, so they
            // join without a jump.
            const float s = std::sin((20 * t - 11.125f) * (2 * kPi / 4.5f));
            return t < 0.5f ? -(std::exp2(20 * t - 10) * s) / 2
                            : std::exp2(-20 * t + 10) * s / 2 + 1;
        }
        // Dips below zero first, to about -0.1 near t = 0.4.
        case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            // Runs from -1 to 0, which makes this InBack mirrored: it peaks at about 1.1 near t =
            // 0.6.
            const float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack:
            return t < 0.5f ? (4 * t * t * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                            : ((2 * t - 2) * (2 * t - 2) *
                                   ((kBackInOut + 1) * (2 * t - 2) + kBackInOut) +
                               2) /
                                  2;
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Each half is a bounce at half size, the first one reversed: t = 0.25 gives (1 -
            // 0.766) / 2, about 0.117.
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only for a value outside the enum, which then behaves as Linear.
    return t;
}

}  // namespace reef::ease_curves
