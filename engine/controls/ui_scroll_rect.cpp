/*
 * Moves a content rectangle behind a viewport by drags, inertia and spring-back. UpdateBounds
 * measures both in the viewport's local space, and CalculateOffset derives from those bounds how
 * far the content must move to cover the view again. Drag handlers set the position from the
 * pointer, while LateUpdate glides or springs when no drag is active, tracks velocity during one,
 * and reports changes. Bounds are cached, so code that moves the content has to refresh them
 * before the next calculation.
 */
#include "engine/controls/ui_scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_vector.h"

namespace reef {

using namespace uiv;

namespace {

RectTransform* RectAt(GameObject* go, const std::string& path) {
    GameObject* child = go ? go->FindChild(path) : nullptr;
    return child ? child->GetComponent<RectTransform>() : nullptr;
}

// Turns an overshoot into a resisted one that approaches viewSize but stays below it, with the
// sign of over: 100 past the edge of a view of 100 gives about 35.5.
float RubberDelta(float over, float viewSize) {
    if (viewSize == 0) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1 : 1);
}

// Critically damped approach of `target` (the usual engine's SmoothDamp without a speed cap).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // A polynomial approximation of the exponential decay e^-x, which stays stable for long
    // frames.
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step passed the target from either side: from 8 towards 10 with out at 11, or
    // from 12 with out at 9. The result then lands on the target and stops.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

}  // namespace

// An assigned rectangle wins, then the path, then this object's own rectangle. A path that finds
// nothing gives null and does not fall through to the last choice.
RectTransform* ScrollRect::viewport() {
    if (auto* v = viewport_.get()) return v;
    if (!viewportPath.empty()) return RectAt(gameObject(), viewportPath);
    return GetComponent<RectTransform>();
}

RectTransform* ScrollRect::content() {
    if (auto* c = content_.get()) return c;
    if (!contentPath.empty()) return RectAt(gameObject(), contentPath);
    // With neither a reference nor a path, the viewport's first child serves as the content.
    RectTransform* view = viewport();
    if (!view || view->gameObject()->children().empty()) return nullptr;
    return view->gameObject()->children().front()->GetComponent<RectTransform>();
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = viewport();
    RectTransform* c = content();
    viewBounds_ = view ? view->rect() : Rect{};
    if (!view || !c) {
        contentBounds_ = {};
        return;
    }
    Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 hi{-lo.x, -lo.y};
    // Taking all corners through world space includes the content's scale and rotation; the result
    // is the box around them in view coordinates.
    for (auto& w : c->GetWorldCorners()) {
        Vector3 p = view->InverseTransformPoint(w);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Vector2 size = Sub(hi, lo);
    Vector2 centre = Scale(Add(lo, hi), 0.5f);
    // Content smaller than the view behaves as if it filled the view around its pivot.
    for (int a = 0; a < 2; ++a) {
        float excess = At(Size(viewBounds_), a) - At(size, a);
        if (excess > 0) {
            // Shifts the centre so that growth leaves the pivot's edge in place. A content 100
            // high with pivot y 1 in a view of 300 has excess 200: the centre drops by 100, the
            // height becomes 300 and the top edge does not move.
            At(centre, a) -= excess * (At(c->pivot, a) - 0.5f);
            At(size, a) = At(Size(viewBounds_), a);
        }
    }
    contentBounds_ = {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// delta is a trial move, so callers can test a position before applying it. For a view from 0 to
// 100 and content from 20 to 220, the gap on the left gives x = -20. Gaps within 0.001 are
// ignored, as are axes that do not scroll.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 lo = Add(Min(contentBounds_), delta), hi = Add(Max(contentBounds_), delta);
    if (horizontal) {
        float maxOffset = viewBounds_.xMax() - hi.x;
        float minOffset = viewBounds_.xMin() - lo.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        float maxOffset = viewBounds_.yMax() - hi.y;
        float minOffset = viewBounds_.yMin() - lo.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content();
    if (!c) return;
    // An axis that is switched off keeps its present position, whatever the caller computed for
    // it.
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    if (p == c->anchoredPosition) return;
    c->anchoredPosition = p;
    UpdateBounds();
}

float ScrollRect::Normalized(int a) {
    UpdateBounds();
    float contentSize = At(Size(contentBounds_), a), viewSize = At(Size(viewBounds_), a);
    float viewMin = At(Min(viewBounds_), a), contentMin = At(Min(contentBounds_), a);
    // With nothing to scroll the division below would be by zero or a tiny number, so the answer
    // is one end or the other.
    if (contentSize <= viewSize || std::fabs(contentSize - viewSize) < 1e-5f)
        return viewMin > contentMin ? 1.f : 0.f;
    // 0 means left or bottom edges aligned, 1 right or top. Content of 400 starting at -150 in a
    // view of 100 starting at 0 gives 150 / 300 = 0.5.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetNormalized(float v, int a) {
    RectTransform* c = content();
    if (!c) return;
    UpdateBounds();
    float hidden = At(Size(contentBounds_), a) - At(Size(viewBounds_), a);
    float wantedMin = At(Min(viewBounds_), a) - v * hidden;
    // Reverses Normalized by moving the content by the difference between the wanted and the
    // current lower edge. For the sizes above, 0.5 wants the edge at -150.
    float next = At(c->anchoredPosition, a) + wantedMin - At(Min(contentBounds_), a);
    if (std::fabs(At(c->anchoredPosition, a) - next) > 0.01f) {
        At(c->anchoredPosition, a) = next;
        // Stops the glide on this axis, which would otherwise carry the content away from the
        // requested position.
        At(velocity_, a) = 0;
        UpdateBounds();
    }
}

Vector2 ScrollRect::normalizedPosition() {
    return {Normalized(0), Normalized(1)};
}

void ScrollRect::set_normalizedPosition(Vector2 p) {
    SetNormalized(p.x, 0);
    SetNormalized(p.y, 1);
}

float ScrollRect::horizontalNormalizedPosition() {
    return Normalized(0);
}

float ScrollRect::verticalNormalizedPosition() {
    return Normalized(1);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // A press stops a running glide before any drag begins.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* c = content();
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !c) return;
    UpdateBounds();
    pointerStartLocal_ = {};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), e.position,
                                                             &pointerStartLocal_);
    // Both starting points are stored so that OnDrag works from the total pointer movement;
    // summing the steps would build up error after resistance or clamping.
    contentStartPosition_ = c->anchoredPosition;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content();
    if (!dragging_ || e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() ||
        !c)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewport(), e.position, &local))
        return;
    UpdateBounds();
    Vector2 position = Add(contentStartPosition_, Sub(local, pointerStartLocal_));
    Vector2 offset = CalculateOffset(Sub(position, c->anchoredPosition));
    // The correction first puts the content at the edge. Elastic movement then gives back part of
    // the overshoot through RubberDelta, while clamped movement stays at the edge.
    position = Add(position, offset);
    if (movementType == MovementType::Elastic)
        for (int a = 0; a < 2; ++a)
            if (At(offset, a) != 0)
                At(position, a) -= RubberDelta(At(offset, a), At(Size(viewBounds_), a));
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // velocity_ is left as it is, for LateUpdate to continue the movement as a glide.
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content();
    if (!c) return;
    UpdateBounds();
    float dt = Time::unscaledDeltaTime();
    // With a zero delta this is how far the content is out of place now, which is what the spring
    // has to make up.
    Vector2 offset = CalculateOffset({});
    bool moving = offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0;
    if (!dragging_ && moving && dt > 0) {
        Vector2 position = c->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            float& v = At(velocity_, a);
            // Chosen for each axis on its own: one can spring back while the other still glides.
            if (movementType == MovementType::Elastic && At(offset, a) != 0) {
                float start = At(c->anchoredPosition, a);
                At(position, a) = SmoothDamp(start, start + At(offset, a), v, elasticity, dt);
                if (std::fabs(v) < 1) v = 0;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of frame rate: a rate of
                // 0.1 leaves a tenth of the speed after one second. Speeds below 1 are cut to zero
                // so the movement ends.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                At(position, a) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position = Add(position, CalculateOffset(Sub(position, c->anchoredPosition)));
        SetContentAnchoredPosition(position);
    }
    // Needs a stored previous position to measure speed from. Blending evens out jerky input: a
    // frame of 0.02 s moves velocity_ a fifth of the way to the newest speed, and holding the
    // pointer still lets it fade.
    if (dragging_ && inertia && havePrev_ && dt > 0) {
        Vector2 now = Scale(Sub(c->anchoredPosition, prevPosition_), 1 / dt);
        velocity_ = Lerp(velocity_, now, std::min(1.f, dt * 10));
    }
    bool changed = !havePrev_ || !(viewBounds_ == prevViewBounds_) ||
                   !(contentBounds_ == prevContentBounds_) ||
                   !(c->anchoredPosition == prevPosition_);
    if (!changed) return;
    // The first pass records the starting state without sending an event, as there is nothing to
    // compare it with.
    bool first = !havePrev_;
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = c->anchoredPosition;
    havePrev_ = true;
    // Sent after the state is stored, so a listener that moves the content causes a fresh change
    // on the next pass.
    if (!first) onValueChanged.Invoke(normalizedPosition());
}

}  // namespace reef
