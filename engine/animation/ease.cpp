/*
 * Offers the inline curves as an ordinary function, and maps each ease to its name.
 */
#include "engine/animation/ease.h"

#include "engine/animation/ease_curves.h"

namespace reef {

float Evaluate(Ease ease, float t) {
    return ease_curves::EvaluateEase(ease, t);
}

const char* EaseName(Ease ease) {
    // Indexed by enum value, so the order must follow Ease exactly.
    static constexpr const char* kNames[kEaseCount] = {
        "Unset",      "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",
        "OutQuad",    "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",
        "OutQuart",   "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",
        "OutExpo",    "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic",
        "OutElastic", "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",
        "OutBounce",  "InOutBounce"};
    const int i = int(ease);
    // An Ease cast from an integer can hold a value outside the table.
    return i >= 0 && i < kEaseCount ? kNames[i] : "";
}

}  // namespace reef
