/*
 * Scrolls a large grid with a small set of recycled cells. Awake finds the template and prepares
 * the content holder, and Initialize then measures the grid; until that succeeds the layout and
 * scrolling steps do nothing. Drags, inertia and spring-back all move the content through
 * SetPosition, which takes the cells it lacks from the pool and reports each through SetElement.
 * LateUpdate returns cells that have left the range to the pool.
 */
#include "widgets/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/templates.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect_transform.h"

namespace reef {

namespace {

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The clamp on t means a long frame, where dt * Smooth passes 1, lands on b and never beyond it.
float Lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.f, 1.f);
}

// Puts a cell at `pos` of the content's top left: a cell with a rectangle is anchored there,
// so that the content's own placement never moves it.
void PlaceCell(GameObject* cell, const Vector3& pos) {
    if (auto* rt = cell->GetComponent<RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->anchoredPosition = {pos.x, pos.y};
    }
    cell->transform()->localPosition = pos;
}

}  // namespace

// Prefers the pooled cell that last showed this index, since its contents may still fit, then the
// oldest live one, and copies the template only when the pool has none left. The cell may come
// back inactive and under its old name; SetPosition sets both.
GameObject* ScrollView::CacahePool::Take(int index, GameObject* parent) {
    if (!templ || !templ->alive()) {
        Debug::LogError("Template is null");
        templ = GameObject::Create("template");
        templ->SetActive(false);
    }
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
        if (it->index != index || !it->cell->alive()) continue;
        GameObject* cell = it->cell;
        // The base of a reverse iterator is one element further on, so it is advanced first to
        // erase the element just found. The erase invalidates the iterators, hence the immediate
        // return.
        free.erase(std::next(it).base());
        return cell;
    }
    while (!free.empty()) {
        GameObject* cell = free.front().cell;
        free.erase(free.begin());
        if (cell->alive()) return cell;
    }
    return Templates::Copy(templ, parent);
}

void ScrollView::CacahePool::Return(GameObject* cell, int index) {
    if (!cell || !cell->alive()) return;
    cell->SetActive(false);
    free.push_back({cell, index});
}

// Without a template ready_ stays false and Initialize returns at once. A missing Image is only
// logged.
void ScrollView::Awake() {
    GameObject* templ = templatePath.empty() ? nullptr : gameObject()->FindChild(templatePath);
    if (!templ) {
        Debug::LogError("SrollView 缺少模板");
        return;
    }
    templ->SetActive(false);
    m_Pool.templ = templ;
    GameObject* holder = contentPath.empty() ? nullptr : gameObject()->FindChild(contentPath);
    if (!holder) holder = GameObject::Create("content");
    holder->name = "content";
    holder->SetParent(gameObject());
    Transform* t = holder->transform();
    t->localRotation = Quaternion{};
    t->localScale = {1, 1, 1};
    t->localPosition = {};
    RectTransform* rt = RectTransform::Ensure(holder);
    // Anchor and pivot both at the top left make anchoredPosition.y the distance scrolled: 0 is
    // the top, and larger values move the content up.
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {};
    content_ = rt;
    if (!gameObject()->GetComponent<Image>()) Debug::LogError("缺少Image组件");
    ready_ = true;
}

void ScrollView::Initialize() {
    if (!ready_) return;
    Hide();
    auto* view = gameObject()->GetComponent<RectTransform>();
    const Vector2 bound = view ? view->size() : Vector2{};
    m_ShowBound = bound;
    // Zero columns means "not measured", so if a check below fails, the view stays idle instead of
    // working with old counts.
    m_nColumn = m_nRow = m_ShowTotal = 0;
    const float stepX = Spacing.x + ElementSize.x, stepY = ElementSize.y + Spacing.y;
    if (!Finite(ElementSize) || !Finite(Spacing) || !Finite(bound) || ElementSize.x <= 0 ||
        ElementSize.y <= 0 || stepX <= 0 || stepY <= 0) {
        Debug::LogError("ScrollView: cells need a positive size and step, got size (" +
                        std::to_string(ElementSize.x) + ", " + std::to_string(ElementSize.y) +
                        ") and spacing (" + std::to_string(Spacing.x) + ", " +
                        std::to_string(Spacing.y) + ")");
        return;
    }
    // Spacing.x is added once because the last column has no gap after it. A width of 320 with
    // cells of 100, spacing 10 and no padding gives (10 + 320) / 110 = 3 columns.
    const float columns = std::floor((Spacing.x + bound.x - Offset.left - Offset.right) / stepX);
    if (!(columns >= 1)) {
        Debug::LogError("ScrollView: the view is narrower than one cell");
        return;
    }
    m_nColumn = int(std::min(columns, 1e6f));
    // A height of 500 with a step of 110 gives ceil(4.55) = 5 rows. Vertical scrolling adds one
    // more for the row partly scrolled out, so 3 * 6 = 18 cells are laid out.
    m_nRow = std::max(0, int(std::ceil((bound.y - Offset.top - Offset.bottom) / stepY)));
    m_ShowTotal =
        Direction == EDirection::Vertical ? m_nColumn * (m_nRow + 1) : m_nRow * (m_nColumn + 1);
    Debug::Log("显示数量为：" + std::to_string(m_ShowTotal));
    m_fMin = {0, 0};
    UpdateRow();
    m_v2EndDetal = {};
    SetPosition({0, 0});
}

// Sets the furthest scroll position, where the last row meets the bottom of the view. With 20
// cells in 3 columns there are 7 rows, 7 * 100 + 6 * 10 = 760 high, so a view of 500 scrolls to
// 260. Call it after changing Total, since the limit is not recomputed on scrolling.
void ScrollView::UpdateRow() {
    if (!Measured()) return;
    const int total = std::max(0, Total);
    const float rows = std::ceil(float(total) / float(m_nColumn));
    const float extent = ElementSize.y * rows + Spacing.y * (rows - 1) + float(Offset.top) +
                         float(Offset.bottom) - m_ShowBound.y;
    m_fMax = {0, std::max(0.f, extent)};
}

// With 3 columns, cells of 100 and spacing 10, index 5 falls in row 2, column 2, which gives the
// centre (160, -160).
Vector3 ScrollView::CellPosition(int index) const {
    const int c0 = std::max(1, m_nColumn);
    const int r = (index + c0 - 1) / c0;  // ceil(index / C) for index >= 1
    const int c = index - c0 * (r - 1);
    const float x = ElementSize.x * float(c) + float(Offset.left) + Spacing.x * float(c - 1) -
                    ElementSize.x / 2;
    const float y = -(ElementSize.y * float(r) + float(Offset.top) + Spacing.y * float(r - 1) -
                      ElementSize.y / 2);
    return {x, y, 0};
}

int ScrollView::FirstIndex() const {
    if (!content_ || !Measured()) return 1;
    const float y = content_->anchoredPosition.y;
    if (y < 0) return 1;
    // Scrolled to 250 with a step of 110 and no top padding, ceil(2.27) - 1 = 2 rows are passed,
    // so 3 columns start at index 7.
    const float row = std::ceil(std::abs(y - float(Offset.top)) / (ElementSize.y + Spacing.y)) - 1;
    // At a whole number of rows the formula gives the row above the first; never below 1.
    return std::max(1, int(std::min(row, 1e8f)) * m_nColumn + 1);
}

void ScrollView::SetPosition(Vector2 p) {
    if (!content_) return;
    if (!Finite(p)) p = {0, 0};
    content_->anchoredPosition = {Content_x != 0 ? Content_x : p.x, p.y};
    if (!Measured()) return;
    const int first = FirstIndex();
    const int total = std::max(0, Total);
    for (int i = first; i < first + m_ShowTotal && i <= total; ++i) {
        const Vector3 pos = CellPosition(i);
        auto used = std::find_if(m_UseList.begin(), m_UseList.end(),
                                 [i](const Template& t) { return t.index == i; });
        // A cell already showing this index is only placed again; SetElement does not fire for it.
        if (used != m_UseList.end()) {
            PlaceCell(used->cell, pos);
            continue;
        }
        GameObject* cell = m_Pool.Take(i, content_->gameObject());
        cell->name = std::to_string(i);
        cell->SetParent(content_->gameObject());
        Transform* t = cell->transform();
        t->localRotation = Quaternion{};
        t->localScale = {1, 1, 1};
        PlaceCell(cell, pos);
        cell->SetActive(true);
        // Listed before the callback runs, so a SetElement handler that moves the view finds this
        // cell and does not take a second one for the same index.
        m_UseList.push_back({cell, i});
        Fire("ScrollView.SetElement", SetElement, cell, i);
    }
}

void ScrollView::LateUpdate() {
    if (!Measured()) return;
    const int first = FirstIndex();
    // Keeps two rows more than SetPosition fills, so small movements back and forth do not recycle
    // cells: with first 7, 18 cells and 3 columns, 7 to 24 are filled and up to 30 are kept.
    const int last = first + m_ShowTotal + 2 * m_nColumn - 1;
    const int total = std::max(0, Total);
    // Walking backwards keeps the positions still to be visited valid after an erase. The entry is
    // copied because it is used after its removal.
    for (size_t k = m_UseList.size(); k-- > 0;) {
        const Template t = m_UseList[k];
        if (t.cell->alive() && t.index >= first && t.index <= last && t.index <= total) continue;
        m_UseList.erase(m_UseList.begin() + std::ptrdiff_t(k));
        m_Pool.Return(t.cell, t.index);
    }
}

void ScrollView::Hide() {
    for (const Template& t : m_UseList) m_Pool.Return(t.cell, t.index);
    m_UseList.clear();
}

// Ends the cells both in use and pooled; the template and the content holder stay.
void ScrollView::Destroy() {
    for (const Template& t : m_UseList)
        if (t.cell->alive()) GameObject::Destroy(t.cell);
    for (const Template& t : m_Pool.free)
        if (t.cell->alive()) GameObject::Destroy(t.cell);
    m_UseList.clear();
    m_Pool.free.clear();
}

void ScrollView::OnBeginDrag(PointerEventData&) {
    m_bDraging = true;
    Fire("ScrollView.OnStartDrag", OnStartDrag);
}

void ScrollView::OnDrag(PointerEventData& e) {
    if (!content_ || !Finite(e.delta)) return;
    // The last movement is kept as the starting speed of the inertia.
    m_v2EndDetal =
        Direction == EDirection::Horizontal ? Vector2{e.delta.x, 0} : Vector2{0, e.delta.y};
    const Vector2 p = content_->anchoredPosition;
    SetPosition({p.x + m_v2EndDetal.x, p.y + m_v2EndDetal.y});
}

void ScrollView::OnEndDrag(PointerEventData&) {
    m_bDraging = false;
    // Smooth is the rate at which the inertia fades, so a faster release also fades faster: a last
    // movement of 40 gives 12, while 10 gives 3, which Update raises to 5.
    Smooth = std::abs(Direction == EDirection::Horizontal ? m_v2EndDetal.x : m_v2EndDetal.y) * 0.3f;
}

void ScrollView::Update() {
    if (m_bDraging || !content_ || !Measured()) return;
    const float dt = Time::deltaTime();
    if (!std::isfinite(Smooth)) Smooth = 5;
    Smooth = std::max(Smooth, 5.f);
    Vector2 p = content_->anchoredPosition;
    // Past either end the inertia is dropped and the content eases back. At -20, with a frame of
    // 0.02 s and Smooth 5, it moves a tenth of the way, to -18.
    if (p.y < m_fMin.y || p.y > m_fMax.y) {
        m_v2EndDetal = {};
        const float limit = p.y < m_fMin.y ? m_fMin.y : m_fMax.y;
        // Within 0.1 it comes to rest on the limit.
        p.y = std::abs(p.y - limit) <= 0.1f ? limit : Lerp(p.y, limit, dt * Smooth);
        SetPosition(p);
        return;
    }
    if (m_v2EndDetal.x == 0 && m_v2EndDetal.y == 0) return;
    const float k = dt * Smooth;
    m_v2EndDetal = {Lerp(m_v2EndDetal.x, 0, k), Lerp(m_v2EndDetal.y, 0, k)};
    // The fade alone would approach zero without reaching it, so a small remainder is cut off to
    // end the movement.
    if (std::abs(m_v2EndDetal.x) < 0.1f && std::abs(m_v2EndDetal.y) < 0.1f) m_v2EndDetal = {};
    SetPosition({p.x + m_v2EndDetal.x, p.y + m_v2EndDetal.y});
}

}  // namespace reef
