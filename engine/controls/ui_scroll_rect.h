#pragma once
#include <string>

#include "engine/base/rect.h"
#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

class RectTransform;

// A scroll area: dragging moves the content rectangle inside the viewport rectangle, along the
// enabled axes, with inertia and the chosen end behaviour. The begin-drag / drag / end-drag
// handlers are public so that other components can hand a drag over to it.
//
// Positions are kept in the viewport's local space. normalizedPosition is 0 at the left /
// bottom end and 1 at the right / top end. onValueChanged fires in LateUpdate of a frame in
// which the content moved or the view or content bounds changed (its first LateUpdate only
// records the starting state).
//
// The content and viewport are set with set_content / set_viewport, or found by the authored
// paths contentPath / viewportPath (child paths below this object); without either the
// viewport is this object's rectangle and the content the viewport's first child.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    std::string TypeName() const override { return "ScrollRect"; }
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    std::string contentPath;
    std::string viewportPath;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    UiEvent<Vector2> onValueChanged;

    RectTransform* content();
    void set_content(RectTransform* rt) { content_ = rt; }
    RectTransform* viewport();
    void set_viewport(RectTransform* rt) { viewport_ = rt; }

    Vector2 velocity() const { return velocity_; }
    void set_velocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    Vector2 normalizedPosition();
    void set_normalizedPosition(Vector2 p);
    float horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
    float verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float v) { SetNormalized(v, 1); }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void LateUpdate() override;
    void OnDisable() override;

private:
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void SetNormalized(float v, int axis);
    float Normalized(int axis);

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    Rect viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
    Vector2 prevPosition_;
    bool havePrev_ = false;
    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
};

}  // namespace reef
