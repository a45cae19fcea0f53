#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/tween.h"
#include "engine/controls/ui_list_view.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/component.h"
#include "engine/ui/ui_handlers.h"
#include "engine/ui/ui_rect_transform.h"
#include "widgets/widget_call.h"

namespace reef {

// Snaps the horizontal scroll area on its object to whole pages (the children of its
// content) after each drag, and reports the page.
class PageView : public Component, public IBeginDragHandler, public IEndDragHandler {
public:
    std::string TypeName() const override { return "PageView"; }

    Callback<int> OnPageChanged;
    Callback<bool> IsOnDrag;
    bool isDrag = false;
    Ref<ScrollRect> rect;
    Ref<RectTransform> content;
    float startDragHorizontal = 0;
    float endDragHorizontal = 0;
    std::vector<float> posList;
    float targethorizontal = 0;
    int curIndex = 0;
    float startTime = 0;
    bool stopMove = true;

    // The snap time and how far a drag must go (of the whole range) to turn a page.
    static constexpr float kSnapSeconds = 0.5f;
    static constexpr float kThreshold = 0.1f;

    void Start() override;
    void Update() override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    // Measures the pages again (after pages were added or removed).
    void MeasurePages();
    // Eases out: 1 − (1 − x)^5.
    static float OutQuint(float x);

private:
    std::shared_ptr<Tween> snap_;
};

// Sits on a vertical scroll area inside a PageView: per drag movement, a mostly horizontal
// one scrolls the outer area (the pages) and a mostly vertical one this area (with
// thisIsUpAndDown false, the other way round).
class PageViewRect : public Component,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    std::string TypeName() const override { return "PageViewRect"; }

    Ref<ScrollRect> anotherScrollArea;
    Ref<PageView> pageView;
    bool thisIsUpAndDown = true;
    Ref<ScrollRect> thisScrollArea;
    // The outer area's object, found by path from the root of this object's tree when the
    // fields are authored ("" finds the nearest PageView above).
    std::string pageViewPath;

    void Awake() override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
};

// The touch handler of a list view that scrolls with inertia and then centres the nearest
// item, optionally scaling items by their distance from the centre.
class ListViewSwipeHandler : public ListViewInputHandler {
public:
    std::string TypeName() const override { return "ListViewSwipeHandler"; }

    Callback<int> centerOn;
    float centerAt = 0.5f;
    float itemScaleMin = 1;
    float nextPageThreshold = 5;
    float springStength = 10;
    bool m_UpdateCentering = false;
    float m_TargetOffset = 0;
    int focusedIndex = -1;

    void Start() override;
    void OnDestroy() override;

    void SmoothScrollTo(int index, bool triggerCallback);
    void RawScrollTo(int index, bool triggerCallback);
    void SetTargetPosition(float target);
    float DistanceToCenter(ListViewItem& item);
    void ScaleItem(ListViewItem& item);
    static float SpringLerp(float strength, float t);

protected:
    void OnDragStart() override;
    void OnDragStop() override;
    void AutoScroll(float t) override;
    float OverStretch() override;

private:
    void Focus(int index, bool triggerCallback);
    bool subscribed_ = false;
};

}  // namespace reef
