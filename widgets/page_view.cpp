/*
 * Settles scrolling content on a page or an item. PageView notes the scroll position at both ends
 * of a drag, and its next Update picks the page and starts a tween to it. PageViewRect sits on a
 * nested scroll area and shares its drags with an outer area and page view. ListViewSwipeHandler
 * turns an item index into a target offset, which AutoScroll then approaches step by step; drag
 * start and stop cancel and renew that target.
 */
#include "widgets/page_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/animation/tween.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

// ---- PageView ----

float PageView::OutQuint(float x) {
    x = std::clamp(x, 0.f, 1.f);
    const float u = 1 - x;
    // Fast at first, then flattening out: halfway through the time, 1 - 0.5^5 = 0.96875 of the way
    // is done.
    return 1 - u * u * u * u * u;
}

void PageView::Start() {
    if (!rect) rect = gameObject()->GetComponent<ScrollRect>();
    if (!rect) {
        Debug::LogError("PageView: no ScrollRect on " + gameObject()->Path());
        return;
    }
    if (!content) content = rect->content();
    MeasurePages();
}

// Page i sits at i / (n − 1) of the range. One page sits at 0 (the range is empty).
void PageView::MeasurePages() {
    posList.clear();
    const int n = content ? int(content->gameObject()->children().size()) : 0;
    for (int i = 0; i < n; ++i) posList.push_back(n > 1 ? float(i) / float(n - 1) : 0.f);
    // Keeps the current page valid when there are now fewer pages; with none it becomes 0.
    curIndex = std::clamp(curIndex, 0, std::max(0, n - 1));
}

void PageView::OnBeginDrag(PointerEventData&) {
    Fire("PageView.IsOnDrag", IsOnDrag, true);
    isDrag = true;
    // A running snap would pull against the finger, so it ends before the start position is read.
    if (snap_) snap_->Kill();
    if (rect) startDragHorizontal = rect->horizontalNormalizedPosition();
}

void PageView::OnEndDrag(PointerEventData&) {
    Fire("PageView.IsOnDrag", IsOnDrag, false);
    isDrag = false;
    if (rect) endDragHorizontal = rect->horizontalNormalizedPosition();
    Debug::Log("endDragHorizontal:" + std::to_string(endDragHorizontal));
    // Lets the next Update choose the page and start the snap; nothing moves here.
    stopMove = false;
}

void PageView::Update() {
    if (isDrag) startTime += Time::deltaTime();
    if (isDrag || stopMove) return;
    stopMove = true;
    startTime = 0;
    if (!rect || posList.empty()) return;
    const float d = endDragHorizontal - startDragHorizontal;
    const int last = int(posList.size()) - 1;
    curIndex = std::clamp(curIndex, 0, last);
    // A drag turns at most one page, however long it was. The 1e-6 lets a drag of exactly
    // kThreshold count despite rounding, and a non-finite distance keeps the page.
    if (std::isfinite(d) && d >= kThreshold - 1e-6f && curIndex < last) {
        ++curIndex;
        Fire("PageView.OnPageChanged", OnPageChanged, curIndex);
    } else if (std::isfinite(d) && d <= -kThreshold + 1e-6f && curIndex > 0) {
        --curIndex;
        Fire("PageView.OnPageChanged", OnPageChanged, curIndex);
    }
    targethorizontal = posList[size_t(curIndex)];
    float from = rect->horizontalNormalizedPosition();
    if (!std::isfinite(from)) from = targethorizontal;
    // Ends leftover inertia, which would otherwise add to the tween; the tween repeats this at
    // each step.
    rect->StopMovement();
    const float to = targethorizontal;
    // The tween captures a Ref and tests it at every step, because the scroll area may be gone
    // before the tween ends.
    Ref<ScrollRect> area = rect;
    snap_ = Tweens::Start(this, kSnapSeconds, [area, from, to](float x) {
        if (ScrollRect* r = area.get()) {
            r->set_horizontalNormalizedPosition(from + (to - from) * OutQuint(x));
            r->StopMovement();
        }
    });
    Debug::Log("curIndex:" + std::to_string(curIndex) +
               "  targethorizontal:" + std::to_string(targethorizontal));
    Debug::Log("The final endDragHorizontal:" + std::to_string(from));
}

// ---- PageViewRect ----

void PageViewRect::Awake() {
    thisScrollArea = gameObject()->GetComponent<ScrollRect>();
    if (!pageView) {
        GameObject* root = gameObject();
        while (root->parent()) root = root->parent();
        // A given path is searched from the topmost ancestor; without one the nearest ancestor
        // with a PageView is taken.
        if (!pageViewPath.empty()) {
            GameObject* go = root->FindChild(pageViewPath);
            if (go) pageView = go->GetComponent<PageView>();
        } else {
            for (GameObject* p = gameObject()->parent(); p && !pageView; p = p->parent())
                pageView = p->GetComponent<PageView>();
        }
    }
    if (!anotherScrollArea && pageView) {
        anotherScrollArea = pageView->gameObject()->GetComponent<ScrollRect>();
    }
}

void PageViewRect::OnBeginDrag(PointerEventData& e) {
    if (ScrollRect* outer = anotherScrollArea.get()) outer->OnBeginDrag(e);
    if (PageView* pv = pageView.get()) pv->OnBeginDrag(e);
}

void PageViewRect::OnDrag(PointerEventData& e) {
    const float len = std::sqrt(e.delta.x * e.delta.x + e.delta.y * e.delta.y);
    if (len > 0 && std::isfinite(len)) {
        // The angle is measured from straight up: a delta of (10, 5) gives about 63 degrees and
        // counts as sideways. The clamp keeps rounding from pushing acos out of its domain.
        const float angle = std::acos(std::clamp(e.delta.y / len, -1.f, 1.f)) * 57.29578f;
        const bool sideways = angle > 45 && angle < 135;
        // Exactly one of the two is true. With thisIsUpAndDown set, a sideways drag goes to the
        // outer area and a vertical one to this area.
        const bool inner = sideways ? !thisIsUpAndDown : thisIsUpAndDown;
        const bool outer = sideways ? thisIsUpAndDown : !thisIsUpAndDown;
        if (ScrollRect* s = thisScrollArea.get()) s->set_enabled(inner);
        if (ScrollRect* s = anotherScrollArea.get()) s->set_enabled(outer);
    }
    if (ScrollRect* outer = anotherScrollArea.get()) outer->OnDrag(e);
}

void PageViewRect::OnEndDrag(PointerEventData& e) {
    // The outer area finishes first, so a page view using that same area reads its position after
    // the drag has ended there.
    if (ScrollRect* outer = anotherScrollArea.get()) outer->OnEndDrag(e);
    if (PageView* pv = pageView.get()) pv->OnEndDrag(e);
    // Both areas are enabled again, since the next drag may go either way.
    if (ScrollRect* s = thisScrollArea.get()) s->set_enabled(true);
    if (ScrollRect* s = anotherScrollArea.get()) s->set_enabled(true);
}

// ---- ListViewSwipeHandler ----

float ListViewSwipeHandler::SpringLerp(float strength, float t) {
    if (!(t > 0) || !std::isfinite(strength)) return 0;
    // Steps through t in milliseconds, capped at one second and so at 1000 rounds. Strength 10
    // closes 1% of the rest per step, so 0.1 s gives 1 - 0.99^100, about 0.63.
    const int k = int(std::lround(std::min(t, 1.f) * 1000));
    float r = 0;
    for (int i = 0; i < k; ++i) r += (1 - r) * strength * 0.001f;
    return r;
}

void ListViewSwipeHandler::Start() {
    ListView* lv = listView();
    if (!lv || subscribed_) return;
    // Guards against subscribing twice. The lambdas capture this, so OnDestroy must remove them.
    subscribed_ = true;
    lv->SubscribeViewSize(this, [this] { SmoothScrollTo(focusedIndex, false); });
    lv->SubscribeItemPlaced(this, [this](ListViewItem& item) { ScaleItem(item); });
}

void ListViewSwipeHandler::OnDestroy() {
    if (ListView* lv = listView(); lv && subscribed_) lv->Unsubscribe(this);
    subscribed_ = false;
}

void ListViewSwipeHandler::Focus(int index, bool triggerCallback) {
    if (index == focusedIndex) return;
    focusedIndex = index;
    if (triggerCallback) Fire("ListViewSwipeHandler.centerOn", centerOn, index);
}

void ListViewSwipeHandler::SmoothScrollTo(int index, bool triggerCallback) {
    ListView* lv = listView();
    if (!lv) return;
    index = std::clamp(index, 0, std::max(0, lv->count() - 1));
    ListViewItemData* d = lv->GetData(index);
    if (!d) return;
    // Puts the item's middle at the centerAt point of the view. For centerAt 0.5, a view of 600
    // and an item of size 100 at 400, the target is 300 - 400 - 50 = -150.
    const float target = centerAt * lv->viewSize - d->cachedPosition - d->cachedItemSize / 2;
    if (!std::isfinite(target)) return;
    m_TargetOffset = target;
    m_UpdateCentering = true;
    m_Speed = 0;
    Focus(index, triggerCallback);
}

void ListViewSwipeHandler::RawScrollTo(int index, bool triggerCallback) {
    SmoothScrollTo(index, triggerCallback);
    // SmoothScrollTo has set the target and the focus; jumping there and clearing the flag leaves
    // AutoScroll nothing to ease.
    if (ListView* lv = listView(); lv && m_UpdateCentering) {
        lv->scrollOffset = m_TargetOffset;
        m_UpdateCentering = false;
    }
}

void ListViewSwipeHandler::SetTargetPosition(float target) {
    if (!std::isfinite(target)) return;
    m_TargetOffset = target;
    m_UpdateCentering = true;
    m_Speed = 0;
}

float ListViewSwipeHandler::DistanceToCenter(ListViewItem& item) {
    ListView* lv = listView();
    auto* rt = item.rectTransform();
    if (!lv || !rt) return 0;
    const Vector2 p = rt->anchoredPosition;
    const float d = lv->leftSide - (lv->axis == 0 ? p.x : p.y);
    // The sign is flipped for the vertical axis, where y falls along the list. On both axes,
    // adding the centre distance gives 0 for a centred item.
    return lv->axis == 0 ? d : -d;
}

void ListViewSwipeHandler::ScaleItem(ListViewItem& item) {
    ListView* lv = listView();
    if (itemScaleMin == 1 || !lv) return;
    const float vc = lv->viewSize * centerAt;
    if (!(vc > 0)) return;
    const float d = DistanceToCenter(item);
    // Falls linearly from 1 at the centre: with vc = 300, an item 150 away gets (600 - 150) / 600
    // = 0.75, but not less than itemScaleMin.
    float s = (2 * vc - std::abs(vc + d)) / (2 * vc);
    s = std::clamp(s, std::min(itemScaleMin, 1.f), 1.f);
    if (!std::isfinite(s)) return;
    item.gameObject()->transform()->localScale = {s, s, s};
}

void ListViewSwipeHandler::OnDragStart() {
    m_UpdateCentering = false;
}

void ListViewSwipeHandler::OnDragStop() {
    ListView* lv = listView();
    if (!lv) return;
    const float vc = lv->viewSize * centerAt;
    int index = 0;
    float best = 0;
    bool found = false;
    for (ListViewItem* item : lv->usedItems) {
        if (!item->data) continue;
        const float dist = std::abs(vc + DistanceToCenter(*item));
        if (!found || dist < best) {
            best = dist;
            index = item->data->dataIndex;
            found = true;
        }
    }
    // The movement in one frame at the release speed. A positive speed raises the offset, which
    // brings earlier items into view, so a fast swipe that way picks the previous index.
    // SmoothScrollTo clamps the result at the ends.
    const float m = m_Speed * Time::unscaledDeltaTime();
    if (m > nextPageThreshold)
        --index;
    else if (m < -nextPageThreshold)
        ++index;
    SmoothScrollTo(index, true);
}

void ListViewSwipeHandler::AutoScroll(float t) {
    ListView* lv = listView();
    if (!lv || !(t > 0)) return;
    if (!m_UpdateCentering) {
        if (std::abs(m_Speed) > 5) {
            // m_Damp is the factor per second; raising it to t makes the slowdown independent of
            // the frame rate.
            m_Speed *= std::pow(m_Damp, t);
            lv->scrollOffset += t * m_Speed;
        }
        return;
    }
    const float before = lv->scrollOffset;
    const float next = before + (m_TargetOffset - before) * SpringLerp(springStength, t);
    // At rest once within the smallest float of the target, or once a step no longer moves.
    if (std::abs(next - m_TargetOffset) <= FLT_TRUE_MIN || next == before || !std::isfinite(next)) {
        lv->scrollOffset = m_TargetOffset;
        m_UpdateCentering = false;
    } else {
        lv->scrollOffset = next;
    }
}

float ListViewSwipeHandler::OverStretch() {
    ListView* lv = listView();
    if (!lv) return 0;
    // Returns the correction that brings the offset back into range. With content 1000 and b =
    // 300, an offset of 350 gives -50 and one of -750 gives 50.
    const float c = lv->contentSize, b = lv->viewSize * centerAt, o = lv->scrollOffset;
    if (c < b) return 0;
    if (b < o) return b - o;
    if (c + o - b < 0) return -(c + o - b);
    return 0;
}

}  // namespace reef
