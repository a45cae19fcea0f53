// Easing curves: each maps the linear progress t in [0, 1] to the eased progress (0 at 0, 1
// at 1; the back and elastic families overshoot in between).
#pragma once

namespace reef {

enum class Ease {
    Unset = 0,  // the package default (Tweens::defaultEase)
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// One past the last ease, for tables over every ease.
constexpr int kEaseCount = int(Ease::InOutBounce) + 1;

// The eased progress; t is clamped to [0, 1]. Unset evaluates as OutQuad.
float Evaluate(Ease ease, float t);
// The ease's script name ("OutQuad"), or "" for a value out of range.
const char* EaseName(Ease ease);

}  // namespace reef
