/*
 * Lays out UI rectangles by running the enabled controllers, which add themselves to one shared
 * list when enabled and leave it when disabled. The frame pump and both rebuild calls go through
 * Run, which orders the list by hierarchy depth and calls SetLayout on it inside one placement
 * pass. A group measures its direct children, turns alignment and padding into a start offset, and
 * writes positions back to the child rectangles. A fitter asks the group on its own object for a
 * size and applies it to their rectangle. Axis 0 is x and 1 is y, with y offsets measured down
 * from the top.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "engine/base/error.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_vector.h"

namespace reef {

using namespace uiv;

void to_json(nlohmann::json& j, const RectOffset& o) {
    j = nlohmann::json::array({o.left, o.right, o.top, o.bottom});
}

void from_json(const nlohmann::json& j, RectOffset& o) {
    if (!j.is_array() || j.size() != 4)
        throw Error("RectOffset must be an array [left, right, top, bottom]");
    // Collected here first, so a bad later element throws before o is changed. A value written as
    // 3.0 is rejected too, because it is stored as floating point.
    int v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number_integer())
            throw Error("RectOffset element " + std::to_string(i) + " is not a whole number");
        v[i] = j[i].get<int>();
    }
    o = {v[0], v[1], v[2], v[3]};
}

namespace {

// Holds bare pointers without owning them, in the order the controllers were enabled. OnDisable
// has to take a controller out.
std::vector<LayoutController*>& Controllers() {
    static std::vector<LayoutController*> c;
    return c;
}

// Depths of objects and whether they lie under `under` (every object when null), each object
// walked once however many controllers hang below it.
class Depths {
public:
    explicit Depths(const GameObject* under) : under_(under) {}
    // 0 for an object outside `under`, else its depth (roots at 1).
    int Of(const GameObject* go) {
        // Climbs to a known ancestor or the root, then numbers the collected path from the top
        // down. For A > B > C with `under` = B, A gets depth 1 and is outside, B gets 2 and C gets
        // 3, so Of(A) returns 0 and Of(C) returns 3. The cached values hold only while no object
        // is reparented.
        std::vector<const GameObject*> path;
        int depth = 0;
        bool inside = !under_;
        for (const GameObject* a = go; a; a = a->parent()) {
            if (auto it = known_.find(a); it != known_.end()) {
                depth = it->second.depth;
                inside = it->second.inside;
                break;
            }
            path.push_back(a);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            ++depth;
            inside = inside || *it == under_;
            known_[*it] = {depth, inside};
        }
        return inside ? depth : 0;
    }

private:
    struct Known {
        int depth;
        bool inside;
    };
    const GameObject* under_;
    std::unordered_map<const GameObject*, Known> known_;
};

// Deepest first, a fitter before the group on the same object; then the groups top down. One
// placement pass: rectangles are placed again only where a controller changed them.
void Run(const GameObject* under) {
    // A separate list, so a SetLayout that enables or disables controllers cannot disturb the
    // iteration. One enabled during the run waits for the next.
    std::vector<std::pair<int, LayoutController*>> list;
    Depths depths(under);
    for (auto* c : Controllers())
        if (c->isActiveAndEnabled())
            if (int d = depths.Of(c->gameObject())) list.emplace_back(d, c);
    // False sorts before true, which puts the fitter ahead of its group. Controllers that tie keep
    // the order in which they were enabled.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second->isGroup() < b.second->isGroup();
    });
    // Tied to scope so that the pass is also ended when a SetLayout throws.
    struct PassScope {
        PassScope() { RectTransform::BeginPlacementPass(); }
        ~PassScope() { RectTransform::EndPlacementPass(); }
    } scope;
    // Inner rectangles get their sizes before the outer groups measure them. State is checked
    // again because an earlier SetLayout may have changed it.
    for (auto& [depth, c] : list)
        if (c->alive() && c->isActiveAndEnabled()) c->SetLayout();
    // A grid resizes its children after their own groups have run, so those groups must place
    // their content again. Fitters are left out, which lets the grid's cell size stand.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->second->alive() && it->second->isActiveAndEnabled() && it->second->isGroup())
            it->second->SetLayout();
}

// Anchors are numbered three to a row, so the remainder gives the column and the integer quotient
// the row. MiddleRight (5) gives 1.0 on x and 0.5 on y.
float AlignmentOnAxis(TextAnchor a, int axis) {
    int v = int(a);
    return axis == 0 ? (v % 3) * 0.5f : (v / 3) * 0.5f;
}

int PaddingStart(const RectOffset& p, int axis) {
    return axis == 0 ? p.left : p.top;
}

int PaddingTotal(const RectOffset& p, int axis) {
    return axis == 0 ? p.horizontal() : p.vertical();
}

// Rounds up: 7 items in rows of 3 need 3 rows. A divisor of zero, as from an empty grid, returns a
// instead of dividing.
int CeilDiv(int a, int b) {
    return b <= 0 ? a : (a + b - 1) / b;
}

}  // namespace

void LayoutController::OnEnable() {
    auto& c = Controllers();
    // A controller listed twice would be laid out twice per run. The static below registers the
    // pump once, on the first enable of any controller.
    if (std::find(c.begin(), c.end(), this) == c.end()) c.push_back(this);
    static int pump = Loop::AddFramePump([] { Run(nullptr); });
    (void)pump;
}

void LayoutController::OnDisable() {
    std::erase(Controllers(), this);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rt) {
    if (rt) Run(rt->gameObject());
}

void LayoutRebuilder::RebuildAll() {
    Run(nullptr);
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (auto* ch : gameObject()->children())
        if (ch->alive() && ch->activeInHierarchy())
            if (auto* rt = ch->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

// With width 200, left padding 10, right padding 20 and 100 required, the surplus is 70, so
// centring starts at 10 + 35 = 45. A block that is too large makes the surplus negative, and a
// centred one then spills over both sides.
float LayoutGroup::StartOffset(int axis, float required) {
    auto* rt = GetComponent<RectTransform>();
    float available = rt ? At(rt->size(), axis) : 0;
    float surplus = available - (required + PaddingTotal(padding, axis));
    return PaddingStart(padding, axis) + surplus * AlignmentOnAxis(childAlignment, axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    child->SetInsetAndSizeFromParentEdge(
        axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    auto children = LayoutChildren();
    std::vector<Vector2> sizes;
    for (auto* ch : children) sizes.push_back(ch->size());
    int main = axis_, cross = 1 - axis_;
    float total = 0;
    for (auto& s : sizes) total += At(s, main);
    // The size is unsigned, so without the check an empty group would wrap around to a huge gap
    // count.
    if (!sizes.empty()) total += spacing * float(sizes.size() - 1);
    float pos = StartOffset(main, total);
    for (std::size_t i = 0; i < children.size(); ++i) {
        float m = At(sizes[i], main), c = At(sizes[i], cross);
        SetChildAlongAxis(children[i], main, pos, m);
        // Each child is aligned by itself across the axis, whereas along it the children share one
        // block.
        SetChildAlongAxis(children[i], cross, StartOffset(cross, c), c);
        pos += m + spacing;
    }
}

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() {
    auto children = LayoutChildren();
    int main = axis_, cross = 1 - axis_;
    float along = 0, across = 0;
    for (auto* ch : children) {
        Vector2 s = ch->size();
        along += At(s, main);
        across = std::max(across, At(s, cross));
    }
    if (!children.empty()) along += spacing * float(children.size() - 1);
    Vector2 out;
    At(out, main) = along + PaddingTotal(padding, main);
    At(out, cross) = across + PaddingTotal(padding, cross);
    return out;
}

void GridLayoutGroup::SetLayout() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    auto children = LayoutChildren();
    int n = int(children.size());
    if (n == 0) return;
    Vector2 size = rt->size();
    int countX = 1, countY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        countX = std::max(1, constraintCount);
        countY = CeilDiv(n, countX);
    } else if (constraint == Constraint::FixedRowCount) {
        countY = std::max(1, constraintCount);
        countX = CeilDiv(n, countY);
    } else {
        auto fit = [&](int a) {
            float step = At(cellSize, a) + At(spacing, a);
            if (step <= 0) return INT_MAX;
            // One spacing is added because n cells have only n - 1 gaps: width 320 with cells of
            // 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps rounding from losing a cell
            // that fits exactly.
            float room = At(size, a) - PaddingTotal(padding, a) + At(spacing, a) + 0.001f;
            return std::max(1, int(std::floor(room / step)));
        };
        countX = fit(0);
        countY = fit(1);
    }
    // perMain is how many cells are filled before wrapping. The actual counts are limited to what
    // n children occupy, so alignment uses the real block: 2 children in a row with room for 5 are
    // aligned as 2 columns.
    int perMain, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        perMain = countX;
        actualX = std::clamp(countX, 1, n);
        actualY = std::clamp(countY, 1, CeilDiv(n, perMain));
    } else {
        perMain = countY;
        actualY = std::clamp(countY, 1, n);
        actualX = std::clamp(countX, 1, CeilDiv(n, perMain));
    }
    float reqX = actualX * cellSize.x + (actualX - 1) * spacing.x;
    float reqY = actualY * cellSize.y + (actualY - 1) * spacing.y;
    float startX = StartOffset(0, reqX), startY = StartOffset(1, reqY);
    for (int i = 0; i < n; ++i) {
        int px = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
        int py = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
        // Odd corners are on the right and values from 2 up are at the bottom. Mirroring within
        // the occupied block sends column 0 of 3 to column 2.
        if (int(startCorner) % 2 == 1) px = actualX - 1 - px;
        if (int(startCorner) / 2 == 1) py = actualY - 1 - py;
        SetChildAlongAxis(children[i], 0, startX + (cellSize.x + spacing.x) * px, cellSize.x);
        SetChildAlongAxis(children[i], 1, startY + (cellSize.y + spacing.y) * py, cellSize.y);
    }
}

Vector2 GridLayoutGroup::PreferredSize() {
    int n = int(LayoutChildren().size());
    int cols;
    if (constraint == Constraint::FixedColumnCount)
        cols = std::max(1, constraintCount);
    else if (constraint == Constraint::FixedRowCount)
        cols = CeilDiv(n, std::max(1, constraintCount));
    else
        cols = std::max(1, int(std::ceil(std::sqrt(float(n)))));
    int rows;
    if (constraint == Constraint::FixedColumnCount) {
        rows = CeilDiv(n, cols);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
    } else {  // rows needed at the current width
        auto* rt = GetComponent<RectTransform>();
        float width = rt ? rt->size().x : 0;
        float step = cellSize.x + spacing.x;
        int fit =
            step > 0 ? std::max(1, int(std::floor(
                                       (width - padding.horizontal() + spacing.x + 0.001f) / step)))
                     : n;
        rows = CeilDiv(n, fit);
    }
    // The max keeps an empty grid from subtracting a spacing.
    return {padding.horizontal() + cellSize.x * cols + spacing.x * std::max(0, cols - 1),
            padding.vertical() + cellSize.y * rows + spacing.y * std::max(0, rows - 1)};
}

Vector2 GridLayoutGroup::MinSize() {
    Vector2 pref = PreferredSize();
    // A flexible grid can shrink to one column, but its height still comes from the rows needed at
    // the current width.
    if (constraint == Constraint::Flexible) pref.x = padding.horizontal() + cellSize.x;
    return pref;
}

void ContentSizeFitter::SetLayout() {
    auto* rt = GetComponent<RectTransform>();
    auto* group = GetComponent<LayoutGroup>();
    if (!rt || !group || !group->enabled()) return;
    FitMode modes[2] = {horizontalFit, verticalFit};
    // Width goes first and the group is asked again for each axis, because a flexible grid's
    // height depends on the rectangle's current width.
    for (int a = 0; a < 2; ++a) {
        if (modes[a] == FitMode::Unconstrained) continue;
        Vector2 s = modes[a] == FitMode::MinSize ? group->MinSize() : group->PreferredSize();
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis(a), At(s, a));
    }
}

}  // namespace reef
