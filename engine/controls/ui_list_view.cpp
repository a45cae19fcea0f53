/*
 * Lays out records along one axis and gives item views to those inside the visible range. Records
 * hold positions measured from the content's start; scrollOffset shifts them, and Layout turns the
 * shifted range into record indices, recycles views outside it, binds views to uncovered records
 * and places them. Changes to data set isViewDirty, while plain writes to scrollOffset are noticed
 * by comparing it with laidOffset_. The input handler relies on this: it writes the offset during
 * drags, glides and spring-backs, and the list picks it up in Update or LateUpdate.
 */
#include "engine/controls/ui_list_view.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {

bool Finite(float v) {
    return std::isfinite(v);
}

}  // namespace

RectTransform* ListViewItem::rectTransform() const {
    return gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
}

// The template child is switched off and kept as the source for copies. Without it GetItem returns
// null and Layout binds nothing.
void ListView::Awake() {
    if (GameObject* t = gameObject()->FindChild(templatePath)) {
        template_ = t;
        t->SetActive(false);
    } else {
        Debug::LogError("ListView: no item template \"" + templatePath + "\" below " +
                        gameObject()->Path());
    }
    MeasureView();
}

// Records stay in datas, but their links to item views are cut, as those views are no longer
// tracked.
void ListView::OnDestroy() {
    for (auto& d : datas) d->item = nullptr;
    usedItems.clear();
    pool_.clear();
}

void ListView::SubscribeItemPlaced(const void* owner, std::function<void(ListViewItem&)> fn) {
    placed_.emplace_back(owner, std::move(fn));
}

void ListView::SubscribeViewSize(const void* owner, std::function<void()> fn) {
    resized_.emplace_back(owner, std::move(fn));
}

void ListView::Unsubscribe(const void* owner) {
    std::erase_if(placed_, [owner](const auto& p) { return p.first == owner; });
    std::erase_if(resized_, [owner](const auto& p) { return p.first == owner; });
}

// Runs at Awake and on each Update, so a resized view is noticed without a notification. Any axis
// value other than 0 is treated as vertical.
void ListView::MeasureView() {
    axis = axis == 0 ? 0 : 1;
    auto* rt = gameObject()->GetComponent<RectTransform>();
    const Vector2 size = rt ? rt->size() : Vector2{};
    const float v = axis == 0 ? size.x : size.y;
    // Items are placed relative to the view's centre: the start edge is its top (vertical) or
    // left side (horizontal).
    axisVector2 = axis == 0 ? Vector2{-1, 0} : Vector2{0, 1};
    leftSide = axis == 0 ? -size.x / 2 : size.y / 2;
    if (v != viewSize) {
        viewSize = v;
        isViewDirty = true;
        // Loops over a copy, so a listener may subscribe or unsubscribe while being called.
        for (auto [owner, fn] : std::vector(resized_)) fn();
    }
}

ListViewItemData& ListView::AddData(lua::Value value) {
    auto d = std::make_unique<ListViewItemData>();
    d->dataIndex = int(datas.size());
    d->cachedItemSize = fixedItemSize;
    // The end of the content so far is the new record's start. With size 100 and spacing 10,
    // records start at 0, 110 and 220, and contentSize becomes 330, which counts the spacing after
    // the last one.
    d->cachedPosition = contentSize;
    d->value = std::move(value);
    contentSize += fixedItemSize + itemSpacing;
    isViewDirty = true;
    datas.push_back(std::move(d));
    return *datas.back();
}

void ListView::RemoveData(int index) {
    if (index < 0 || index >= count()) return;
    ListViewItemData& d = *datas[size_t(index)];
    contentSize -= d.cachedItemSize + itemSpacing;
    // The view must let go of the record before the erase below destroys it, or its data pointer
    // would dangle.
    if (d.item) {
        ListViewItem* item = d.item;
        usedItems.erase(std::remove(usedItems.begin(), usedItems.end(), item), usedItems.end());
        RecycleItem(item);
    }
    datas.erase(datas.begin() + index);
    isViewDirty = true;
}

void ListView::ClearData() {
    // Recycling comes before datas.clear() because RecycleItem still writes to the record behind
    // each view.
    for (auto* item : std::vector<ListViewItem*>(usedItems)) RecycleItem(item);
    usedItems.clear();
    datas.clear();
    contentSize = 0;
    scrollOffset = 0;
    isViewDirty = true;
}

void ListView::ScrollTo(int index) {
    if (datas.empty()) return;
    index = std::clamp(index, 0, count() - 1);
    // Ten records of 100 in a view of 300 allow offsets from -700 to 0, so scrolling to index 9
    // asks for -900 and stops at -700, with the last record at the far edge.
    scrollOffset = ClampOffset(-datas[size_t(index)]->cachedPosition);
    isViewDirty = true;
    if (onStopAutoScroll) onStopAutoScroll();
}

float ListView::minScrollOffset() const {
    return -std::max(0.f, contentSize - viewSize);
}

float ListView::ClampOffset(float offset) const {
    // std::clamp would let a NaN through, so a non-finite offset goes back to the start.
    if (!Finite(offset)) return 0;
    return std::clamp(offset, minScrollOffset(), 0.f);
}

void ListView::UpdateData(int dataIndex) {
    ListViewItemData* d = GetData(dataIndex);
    // A record without a view needs nothing now: Layout binds it when it comes into range.
    if (d && d->item && onBindItem) onBindItem(*d->item);
}

ListViewItemData* ListView::GetData(int dataIndex) {
    if (dataIndex < 0 || dataIndex >= count()) return nullptr;
    return datas[size_t(dataIndex)].get();
}

void ListView::UpdateContentSize() {
    contentSize = 0;
    for (size_t i = 0; i < datas.size(); ++i) {
        ListViewItemData& d = *datas[i];
        d.dataIndex = int(i);
        d.cachedItemSize = fixedItemSize;
        d.cachedPosition = contentSize;
        contentSize += fixedItemSize + itemSpacing;
    }
    shouldUpdateContentSize = false;
    isViewDirty = true;
}

// The record whose range [position, next position) holds `offset`. A search that ends
// without a match gives 0 when it ended at the first record, else -1 (an offset inside the
// last record gives -1 as well: it has no next position).
int ListView::GetDataIndexAt(float offset) const {
    if (datas.empty()) return -1;
    int lo = 0, hi = count() - 1;
    // hi stays above mid inside the loop, so reading mid + 1 is in bounds. With starts 0, 100 and
    // 200, offset 150 returns 1 at once, while 250 moves lo to 2 and ends with -1.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const float p = datas[size_t(mid)]->cachedPosition;
        const float next = datas[size_t(mid) + 1]->cachedPosition;
        if (offset >= p && offset < next) return mid;
        if (offset < p)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo == 0 ? 0 : -1;
}

float ListView::ItemSize(ListViewItem& item) {
    Vector2 size;
    if (onGetItemSizeEvent && item.data)
        size = onGetItemSizeEvent(*item.data);
    else if (auto* rt = item.rectTransform())
        size = rt->size();
    const float s = axis == 0 ? size.x : size.y;
    // A negative or non-finite size counts as 0, so it cannot spoil the position computed from it.
    return Finite(s) && s > 0 ? s : 0;
}

ListViewItem* ListView::GetItem(int dataIndex) {
    ListViewItemData* d = GetData(dataIndex);
    if (!d || !template_) return nullptr;
    ListViewItem* item = nullptr;
    // Takes pooled views from the back and discards those that are no longer alive; a new copy is
    // made when none is left.
    while (!pool_.empty() && !item) {
        item = pool_.back();
        pool_.pop_back();
        if (!item->alive()) item = nullptr;
    }
    if (!item) {
        GameObject* go = Templates::Copy(template_, gameObject());
        auto* rt = RectTransform::Ensure(go);
        // Both anchors sit at the parent's centre, the origin from which leftSide is measured.
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        item = go->GetComponent<ListViewItem>();
        if (!item) item = go->AddComponent<ListViewItem>();
    }
    item->data = d;
    d->item = item;
    // Needed for pooled views, which RecycleItem switched off, and for copies of the inactive
    // template.
    item->gameObject()->SetActive(true);
    usedItems.push_back(item);
    return item;
}

void ListView::RecycleItem(ListViewItem* item) {
    if (!item) return;
    // The link is cleared only if it still points to this view, so a record already shown by
    // another one keeps it. Callers take the view out of usedItems themselves.
    if (item->data && item->data->item == item) item->data->item = nullptr;
    item->data = nullptr;
    if (!item->alive()) return;
    item->gameObject()->SetActive(false);
    pool_.push_back(item);
}

void ListView::PlaceItem(ListViewItem& item) {
    if (!item.data) return;
    auto* rt = item.rectTransform();
    if (!rt) return;
    const float s = ItemSize(item);
    // Distance from the view's start edge to the item's centre. In a vertical view 300 high,
    // leftSide is 150; a first item of size 100 at offset 0 has along = 50 and lands at y = 100.
    // Scrolling to -100 moves it to y = 200, above the view.
    const float along = item.data->cachedPosition + scrollOffset + s / 2;
    Vector2 p = rt->anchoredPosition;
    if (axis == 0)
        p.x = leftSide - axisVector2.x * along;
    else
        p.y = leftSide - axisVector2.y * along;
    rt->anchoredPosition = p;
    for (auto [owner, fn] : std::vector(placed_)) fn(item);
}

void ListView::Layout() {
    if (!Finite(scrollOffset)) scrollOffset = 0;
    const float start = -scrollOffset, end = start + viewSize;
    int first = GetDataIndexAt(start);
    if (first < 0) {
        first = 0;  // in the last record, or past it: walk back to the first one in view
        // With three records of 100 and start 250, the search gives -1; record 2 ends at 300 and
        // is taken, record 1 ends at 200 and stops the walk, so first is 2.
        for (int i = count() - 1; i >= 0; --i) {
            const ListViewItemData& d = *datas[size_t(i)];
            if (d.cachedPosition + d.cachedItemSize <= start) break;
            first = i;
        }
    }
    int last = first - 1;
    for (int i = first; i < count(); ++i) {
        // The i > first test keeps one record even when the view has no size. With no records,
        // last stays at -1 and the passes below bind nothing.
        if (datas[size_t(i)]->cachedPosition >= end && i > first) break;
        last = i;
    }
    // Recycling comes before binding so that freed views can be reused in the same pass. The loop
    // runs over a copy because it erases from usedItems.
    for (auto* item : std::vector<ListViewItem*>(usedItems)) {
        const int i = item->data ? item->data->dataIndex : -1;
        // The last test catches indices gone stale after a removal: once record 0 is gone, the
        // former record 1 still says 1 but slot 1 holds another record, so its view is recycled
        // and bound again with the index refreshed below.
        if (!item->alive() || i < first || i > last || GetData(i) != item->data) {
            usedItems.erase(std::remove(usedItems.begin(), usedItems.end(), item), usedItems.end());
            RecycleItem(item);
        }
    }
    for (int i = first; i <= last && i < count(); ++i) {
        ListViewItemData& d = *datas[size_t(i)];
        d.dataIndex = i;
        if (d.item) continue;
        ListViewItem* item = GetItem(i);
        if (!item) break;
        if (onBindItem) {
            // An exception from one callback is logged and the view stays in use, so the remaining
            // records still get theirs.
            try {
                onBindItem(*item);
            } catch (...) {
                Debug::LogException("ListView item: " + ExceptionText(std::current_exception()));
            }
        }
    }
    // This loop runs over usedItems itself, so the placement listeners called from PlaceItem must
    // not add or recycle views.
    for (auto* item : usedItems) PlaceItem(*item);
    laidOffset_ = scrollOffset;
    isViewDirty = false;
}

void ListView::Update() {
    // Measuring comes first because Layout needs the current viewSize, then positions are rebuilt
    // if requested, so that the layout sees both.
    MeasureView();
    if (shouldUpdateContentSize) UpdateContentSize();
    if (isViewDirty || laidOffset_ != scrollOffset) Layout();
}

void ListView::LateUpdate() {
    if (datas.empty()) return;
    // Catches offsets written after this list's Update, such as by an input handler updated later
    // in the frame.
    if (isViewDirty || laidOffset_ != scrollOffset) Layout();
}

ListView* ListViewInputHandler::listView() {
    if (!list_) list_ = gameObject()->GetComponent<ListView>();
    return list_.get();
}

void ListViewInputHandler::OnBeginDrag(PointerEventData&) {
    isDragging = true;
    m_Speed = 0;
    OnDragStart();
}

void ListViewInputHandler::OnDrag(PointerEventData& e) {
    ListView* lv = listView();
    if (!lv) return;
    // The minus sign makes content follow the finger: in a vertical list, a move up by 10 gives
    // -10, which scrolls on and raises the items by 10.
    const float d = -(e.delta.x * lv->axisVector2.x + e.delta.y * lv->axisVector2.y);
    if (!Finite(d)) return;
    float step = d;
    if (OverStretch() != 0) step *= 0.5f;  // rubber band past an end
    lv->scrollOffset += step;
    const float dt = Time::unscaledDeltaTime();
    // Uses the full movement, not the halved step. A frame with no elapsed time keeps the previous
    // speed, avoiding a division by zero.
    if (dt > 0) m_Speed = d / dt;
}

void ListViewInputHandler::OnEndDrag(PointerEventData&) {
    isDragging = false;
    OnDragStop();
}

// Returns the signed correction that brings the offset back to the end: offset 20 gives -20, and
// -730 with a minimum of -700 gives 30.
float ListViewInputHandler::OverStretch() {
    ListView* lv = listView();
    if (!lv) return 0;
    if (lv->scrollOffset > 0) return -lv->scrollOffset;
    const float min = lv->minScrollOffset();
    if (lv->scrollOffset < min) return min - lv->scrollOffset;
    return 0;
}

void ListViewInputHandler::AutoScroll(float t) {
    ListView* lv = listView();
    if (!lv || t <= 0) return;
    if (const float over = OverStretch(); over != 0) {
        m_Speed = 0;
        const float k = std::min(1.f, t * 10);
        // Covers a share of the remaining distance: at t = 0.02 the share is 0.2, so an offset of
        // 20 becomes 16. Below half a unit it snaps, as the shares alone would never quite arrive.
        lv->scrollOffset += std::abs(over) < 0.5f ? over : over * k;
        return;
    }
    if (std::abs(m_Speed) > 5) {
        // The power of t makes damping independent of frame rate: with m_Damp 0.1, a tenth of the
        // speed is left after one second.
        m_Speed *= std::pow(m_Damp, t);
        lv->scrollOffset += m_Speed * t;
    } else {
        m_Speed = 0;
    }
}

void ListViewInputHandler::Update() {
    if (isDragging) return;
    AutoScroll(Time::unscaledDeltaTime());
}

}  // namespace reef
