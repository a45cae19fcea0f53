// The recycling grid and the variable-size list over 100,000 entries, scrolled every frame:
// one frame's cost (the loop's updates, nothing drawn) and the cells kept alive.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/controls/register_controls.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_pointer_event.h"
#include "engine/ui/ui_rect_transform.h"
#include "widgets/dlist_view.h"
#include "widgets/register_widgets.h"
#include "widgets/scroll_view.h"

namespace {

constexpr int kEntries = 100000;

// A null parent leaves the object at the root. The size goes in as sizeDelta, in the same units as
// the scroll steps below.
reef::GameObject* Rect(const std::string& name, reef::Vector2 size, reef::GameObject* parent) {
    auto* go = reef::GameObject::Create(name);
    if (parent) go->SetParent(parent);
    reef::RectTransform::Ensure(go)->sizeDelta = size;
    return go;
}

// Cells alive: those in the content that are active (pooled ones are inactive).
int ActiveChildren(reef::GameObject* go) {
    int n = 0;
    for (auto* c : go->children()) n += c->activeSelf() ? 1 : 0;
    return n;
}

void GridScrolledEveryFrame(benchmark::State& state) {
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    reef::RegisterEngineUi();
    reef::RegisterEngineControls();
    reef::RegisterWidgets();
    auto* view = Rect("grid", {1080, 1920}, nullptr);
    // Kept inactive until the template, sizes and total are set, so nothing that runs on
    // activation meets a half-configured grid.
    view->SetActive(false);
    view->AddComponent<reef::Image>();
    // The template cell; its name has to match templatePath below.
    Rect("cell", {200, 200}, view)->AddComponent<reef::Image>();
    auto* grid = view->AddComponent<reef::ScrollView>();
    grid->templatePath = "cell";
    grid->ElementSize = {200, 200};
    grid->Spacing = {20, 20};
    grid->Total = kEntries;
    view->SetActive(true);
    long long fills = 0;
    // Holds `fills` by reference, so the grid must not call it after this function returns; the
    // World clear at the end comes first.
    grid->SetElement = [&](reef::GameObject* cell, int index) {
        cell->GetComponent<reef::Image>()->color.r = float(index % 256) / 255;
        ++fills;
    };
    grid->Initialize();
    reef::PointerEventData drag;
    drag.delta = {0, 37};
    grid->OnBeginDrag(drag);
    std::size_t most = 0;
    for (auto _ : state) {
        // Down the list and back up again at either end.
        const float y = grid->content()->anchoredPosition.y;
        // Tests the next position before moving, so the drag turns round instead of overshooting:
        // at y = 20 with a step of -37 the result would be -17, so the step becomes +37.
        if (y + drag.delta.y > grid->m_fMax.y || y + drag.delta.y < 0) drag.delta.y = -drag.delta.y;
        grid->OnDrag(drag);
        reef::Loop::Step(1.0 / 60);
        most = std::max(most, grid->m_UseList.size());
    }
    state.counters["cells_alive"] = double(ActiveChildren(grid->content()->gameObject()));
    state.counters["cells_alive_max"] = double(most);
    // Includes the inactive pooled cells, unlike cells_alive.
    state.counters["cells_made"] = double(grid->content()->gameObject()->children().size());
    state.counters["fills/frame"] =
        benchmark::Counter(double(fills), benchmark::Counter::kAvgIterations);
    // One row is 200 of cell plus 20 of spacing. This is the final offset in rows, not the
    // distance travelled, since the direction flips.
    state.counters["rows_scrolled"] = double(grid->content()->anchoredPosition.y / 220);
    reef::World::Get().Clear();
}

void ListScrolledEveryFrame(benchmark::State& state) {
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    reef::RegisterEngineUi();
    reef::RegisterEngineControls();
    reef::RegisterWidgets();
    auto* view = Rect("list", {1080, 1920}, nullptr);
    view->SetActive(false);
    Rect("item", {1080, 100}, view)->AddComponent<reef::Image>();
    auto* list = view->AddComponent<reef::DListView>();
    list->fixedItemSize = 100;
    list->itemSpacing = 10;
    view->SetActive(true);
    // Mixed sizes: 60 to 220 along the axis.
    list->onGetItemSizeEvent = [](reef::ListViewItemData& d) {
        // Sizes repeat every five entries: 60, 140, 220, 100, 180.
        return reef::Vector2{1080, 60.f + float((d.dataIndex * 7) % 5) * 40};
    };
    for (int i = 0; i < kEntries; ++i) list->AddData({});
    // Runs the first frame after the bulk add outside the timed loop.
    reef::Loop::Step(1.0 / 60);
    float step = -37;
    std::size_t most = 0;
    for (auto _ : state) {
        const float next = list->scrollOffset + step;
        // Offsets run from 0 down to the negative minimum: at -20 with a step of +37 the next
        // would be 17, so the step flips and the offset becomes -57.
        if (next < list->minScrollOffset() || next > 0) step = -step;
        list->scrollOffset += step;
        // The offset is written directly, so the view is marked dirty by hand before the frame
        // runs.
        list->isViewDirty = true;
        reef::Loop::Step(1.0 / 60);
        most = std::max(most, list->usedItems.size());
    }
    state.counters["items_alive"] = double(list->usedItems.size());
    state.counters["items_alive_max"] = double(most);
    // Less one for the template item, which is also a child of the view.
    state.counters["item_views_made"] = double(view->children().size() - 1);
    state.counters["records"] = double(list->count());
    reef::World::Get().Clear();
}

BENCHMARK(GridScrolledEveryFrame)
    ->Name("Widgets/grid_100k_scrolled")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ListScrolledEveryFrame)
    ->Name("Widgets/dlist_100k_scrolled")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
