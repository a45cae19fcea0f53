/*
 * Maps a pointer position on the slider's rectangle to a value. A left press or drag goes through
 * UpdateDrag to become a fraction, set_normalizedValue scales that to the range, and Set clamps,
 * stores and reports the result.
 */
#include "engine/controls/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_rect_transform.h"

namespace reef {

float Slider::Clamp(float v) const {
    // Ordering the bounds lets minValue exceed maxValue; std::clamp needs lo <= hi.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::value() const {
    // Rounds again because m_Value is public and wholeNumbers can be switched on later.
    return wholeNumbers ? std::round(m_Value) : m_Value;
}

void Slider::Set(float v, bool sendCallback) {
    float next = Clamp(v);
    if (next == m_Value) return;
    m_Value = next;
    if (sendCallback) onValueChanged.Invoke(next);
}

float Slider::normalizedValue() const {
    if (minValue == maxValue) return 0;
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::set_normalizedValue(float n) {
    n = std::clamp(n, 0.f, 1.f);
    set_value(minValue + (maxValue - minValue) * n);
}

void Slider::UpdateDrag(const PointerEventData& e) {
    auto* rt = GetComponent<RectTransform>();
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, e.position, &local)) return;
    Rect r = rt->rect();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    float extent = vertical ? r.height : r.width;
    if (extent <= 0) return;
    float n = vertical ? (local.y - r.y) / extent : (local.x - r.x) / extent;
    n = std::clamp(n, 0.f, 1.f);
    // With r.x = -50, width 200 and local.x = 0, n is 0.25; RightToLeft makes it 0.75, which gives
    // 7.5 on a 0 to 10 range.
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1 - n;
    set_normalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayPress(e)) return;
    Selectable::OnPointerDown(e);
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (!MayPress(e)) return;
    UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}

}  // namespace reef
