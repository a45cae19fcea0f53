/*
 * Keeps record positions, content size and scroll offset in step with item sizes that become known
 * late. UpdateData and GetItem set m_IsItemDirty; the next Update or LateUpdate runs the base
 * class's pass first, then Measure, and clears the flag. Positions count up from the start of the
 * content, while scrollOffset runs from 0 down to viewSize - contentSize.
 */
#include "widgets/dlist_view.h"

#include <algorithm>
#include <cmath>

namespace reef {

ListViewItemData& DListView::AddData(lua::Value value) {
    if (fixedItemSize == 0) shouldUpdateContentSize = true;
    return ListView::AddData(std::move(value));
}

// The records after the removed one move up into its place and are numbered on, so that
// positions, indices and the content size stay consistent.
void DListView::RemoveData(int index) {
    if (index < 0 || index >= count()) return;
    // Read before the base class drops the record that holds the size.
    const float gap = datas[size_t(index)]->cachedItemSize + itemSpacing;
    ListView::RemoveData(index);
    for (size_t i = size_t(index); i < datas.size(); ++i) {
        datas[i]->dataIndex = int(i);
        datas[i]->cachedPosition -= gap;
    }
    ScrollTo(index + 1);
}

void DListView::ScrollTo(int index) {
    if (datas.empty()) return;
    index = std::clamp(index, 0, count() - 1);
    // With content 1000, view 300 and a record at 800, the offset is -700, not -800, so the view
    // ends with the content.
    if (contentSize > viewSize)
        scrollOffset =
            std::clamp(-datas[size_t(index)]->cachedPosition, -(contentSize - viewSize), 0.f);
    isViewDirty = true;
    if (onStopAutoScroll) onStopAutoScroll();
}

void DListView::UpdateData(int dataIndex) {
    ListView::UpdateData(dataIndex);
    m_IsItemDirty = true;
}

ListViewItem* DListView::GetItem(int dataIndex) {
    ListViewItem* item = ListView::GetItem(dataIndex);
    if (item) m_IsItemDirty = true;  // its size is known once it is laid out
    return item;
}

void DListView::Update() {
    if (datas.empty()) {
        MeasureView();
        return;
    }
    ListView::Update();
    if (m_IsItemDirty) {
        Measure();
        m_IsItemDirty = false;
    }
}

void DListView::LateUpdate() {
    if (datas.empty()) return;
    ListView::LateUpdate();
    if (m_IsItemDirty) {
        Measure();
        m_IsItemDirty = false;
    }
}

void DListView::Measure() {
    float shift = 0;
    for (auto& d : datas) {
        // Moved before its own size is compared, as an item's growth shifts just the records after
        // it. With 100 cached and 120 measured, the next record moves by 20.
        d->cachedPosition += shift;
        if (!d->item) continue;
        const float s = ItemSize(*d->item);
        shift += s - d->cachedItemSize;
        d->cachedItemSize = s;
    }
    if (shift != 0 && std::isfinite(shift)) {
        const float oldContent = contentSize;
        contentSize += shift;
        // A list resting at offset 0 whose content already overflowed stays at its start.
        if (viewSize < contentSize && (viewSize >= oldContent || scrollOffset != 0))
            scrollOffset = std::max(scrollOffset - shift, -(contentSize - viewSize));
    }
    isViewDirty = true;
    // Needed even when the total shift is 0: +20 and -20 cancel out, yet the records between them
    // have moved.
    for (ListViewItem* item : usedItems) PlaceItem(*item);
}

}  // namespace reef
