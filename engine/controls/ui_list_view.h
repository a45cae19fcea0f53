#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/value.h"
#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

class ListViewItem;
class RectTransform;

// One record of a list view: its place in the list and, once laid out, the item view showing
// it. `value` is what the record carries for scripts.
struct ListViewItemData {
    int dataIndex = 0;
    ListViewItem* item = nullptr;
    float cachedPosition = 0;  // along the axis, from the start of the content
    float cachedItemSize = 0;
    lua::Value value;
};

// An item view: a copy of the list's template bound to one record.
class ListViewItem : public Component {
public:
    std::string TypeName() const override { return "ListViewItem"; }
    ListViewItemData* data = nullptr;
    RectTransform* rectTransform() const;
};

// A virtualising list along one axis: records in order, item views only for the records in
// view (copies of the template child named `templatePath`, pooled when they leave), and a scroll
// offset (0 at the start, negative when scrolled on). The items are children of this object,
// whose rectangle is the view; `axisVector2` points against the layout direction, so an item's
// position is leftSide − axisVector2 × (position + scrollOffset + size / 2).
class ListView : public Component {
public:
    std::string TypeName() const override { return "ListView"; }

    int axis = 1;  // 0 horizontal, 1 vertical
    float fixedItemSize = 100;
    float itemSpacing = 0;
    std::string templatePath = "item";

    std::vector<std::unique_ptr<ListViewItemData>> datas;
    std::vector<ListViewItem*> usedItems;
    float contentSize = 0;
    float viewSize = 0;
    float scrollOffset = 0;
    Vector2 axisVector2{0, 1};
    float leftSide = 0;
    bool isViewDirty = true;
    bool shouldUpdateContentSize = false;

    // Optional: the size of a record's item (overrides its rectangle's size).
    std::function<Vector2(ListViewItemData&)> onGetItemSizeEvent;
    // Called after a programmatic scroll.
    std::function<void()> onStopAutoScroll;
    // Called when an item view is bound to a record (fill it), and after each placement.
    std::function<void(ListViewItem&)> onBindItem;
    // Notifications of other components, by owner: an item placed, the view's size changed.
    void SubscribeItemPlaced(const void* owner, std::function<void(ListViewItem&)> fn);
    void SubscribeViewSize(const void* owner, std::function<void()> fn);
    void Unsubscribe(const void* owner);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Appends a record; returns it.
    virtual ListViewItemData& AddData(lua::Value value);
    virtual void RemoveData(int index);
    virtual void ScrollTo(int index);
    virtual void UpdateData(int dataIndex);
    // The record, or null outside the range.
    ListViewItemData* GetData(int dataIndex);
    int count() const { return int(datas.size()); }
    void ClearData();
    // The largest scroll offset back (0 when the content fits in the view).
    float minScrollOffset() const;
    // Places the offset within the content's range.
    float ClampOffset(float offset) const;

    // The record holding `offset` (binary search over the positions); see the .cpp.
    int GetDataIndexAt(float offset) const;
    // The size of an item along the axis.
    float ItemSize(ListViewItem& item);

protected:
    virtual void UpdateContentSize();
    virtual ListViewItem* GetItem(int dataIndex);
    virtual void RecycleItem(ListViewItem* item);
    virtual void PlaceItem(ListViewItem& item);
    // Binds views to the records in view and recycles the others.
    void Layout();
    void MeasureView();

private:
    std::vector<std::pair<const void*, std::function<void(ListViewItem&)>>> placed_;
    std::vector<std::pair<const void*, std::function<void()>>> resized_;
    GameObject* template_ = nullptr;
    std::vector<ListViewItem*> pool_;
    float laidOffset_ = 0;
};

// The touch handler of a list view on the same object: drags move its scroll offset, a release
// keeps the speed (m_Speed, units per second), damped by m_Damp per second, and an offset past
// either end springs back.
class ListViewInputHandler : public Component,
                             public IBeginDragHandler,
                             public IDragHandler,
                             public IEndDragHandler {
public:
    std::string TypeName() const override { return "ListViewInputHandler"; }
    float m_Speed = 0;
    float m_Damp = 0.1f;
    bool isDragging = false;

    ListView* listView();
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void Update() override;

protected:
    virtual void OnDragStart() {}
    virtual void OnDragStop() {}
    virtual void AutoScroll(float t);
    // How far the offset is past an end (0 inside).
    virtual float OverStretch();

private:
    Ref<ListView> list_;
};

}  // namespace reef
