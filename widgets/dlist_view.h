#pragma once
#include <string>

#include "engine/controls/ui_list_view.h"
#include "widgets/widget_call.h"

namespace reef {

// A list view whose items may have sizes of their own: records start at the fixed size; once
// their items are laid out the real sizes are measured and the later records, the content size
// and the scroll offset corrected, keeping the visible content steady.
class DListView : public ListView {
public:
    std::string TypeName() const override { return "DListView"; }
    bool m_IsItemDirty = false;

    ListViewItemData& AddData(lua::Value value) override;
    void RemoveData(int index) override;
    void ScrollTo(int index) override;
    void UpdateData(int dataIndex) override;
    void Update() override;
    void LateUpdate() override;
    // Measures the bound items and corrects the positions after them.
    void Measure();

protected:
    ListViewItem* GetItem(int dataIndex) override;
};

}  // namespace reef
