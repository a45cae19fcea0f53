#include "engine/ui/ui_rect_transform.h"

#include <algorithm>
#include <vector>

#include "engine/base/change_log.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_vector.h"

namespace reef {

using namespace uiv;

RectTransform* RectTransform::Ensure(GameObject* go) {
    if (!go) return nullptr;
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    auto* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

namespace {
Canvas* EnabledCanvas(const GameObject* go) {
    for (auto* c : go->GetComponents<Canvas>())
        if (c->enabled()) return c;
    return nullptr;
}

// The placement pass: its changes by depth below the start of a rectangle's chain.
struct Pass {
    int nesting = 0;
    std::uint64_t id = 0;
    DepthChangeLog log;
};
Pass pass;
}  // namespace

void RectTransform::BeginPlacementPass() {
    if (pass.nesting++ == 0) {
        ++pass.id;
        pass.log.Clear();
    }
}

void RectTransform::EndPlacementPass() {
    if (pass.nesting > 0) --pass.nesting;
}

bool RectTransform::Settled() const {
    return pass_ == pass.id && !pass.log.ChangedSince(settledAt_, depth_);
}

void RectTransform::Touched() const {
    if (pass.nesting > 0 && pass_ == pass.id) pass.log.Record(depth_);
}

void RectTransform::Resolve() {
    if (pass.nesting > 0) {
        Settle();
        return;
    }
    // The rectangles this one depends on, up to a root canvas or an object without a parent
    // rectangle (those anchor to a point), placed outermost first in a loop: hierarchies may be
    // deep. The root canvas is the enabled canvas highest up.
    Canvas* top = nullptr;
    for (GameObject* go = gameObject(); go; go = go->parent())
        for (auto* c : go->GetComponents<Canvas>())
            if (c->enabled()) {
                top = c;
                break;
            }
    std::vector<RectTransform*> chain{this};
    for (;;) {
        RectTransform* rt = chain.back();
        if (top && rt->gameObject() == top->gameObject()) {
            top->DriveRootRect(*rt);
            break;
        }
        RectTransform* p = rt->parentRect();
        if (!p) break;
        chain.push_back(p);
    }
    Rect parent;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->Place(parent);
        const Vector2 size = (*it)->size_;
        parent = {-(*it)->pivot.x * size.x, -(*it)->pivot.y * size.y, size.x, size.y};
    }
}

void RectTransform::Settle() {
    // As Resolve, but the walk up stops at a rectangle still settled in this pass.
    std::vector<RectTransform*> chain;
    const RectTransform* anchor = nullptr;
    for (RectTransform* rt = this; rt; rt = rt->parentRect()) {
        if (rt->Settled()) {
            anchor = rt;
            break;
        }
        chain.push_back(rt);
    }
    if (chain.empty()) return;
    // The root canvas, when it is among these: the outermost with an enabled canvas when none is
    // above them. Rectangles above it are left alone.
    const bool above = anchor ? anchor->canvasAbove_ || anchor->canvasHere_
                              : Canvas::Enclosing(chain.back()->gameObject()->parent()) != nullptr;
    std::size_t begin = chain.size();
    Canvas* root = nullptr;
    if (!above)
        for (std::size_t i = chain.size(); i-- > 0 && !root;)
            if ((root = EnabledCanvas(chain[i]->gameObject()))) begin = i + 1;
    Rect parent = root || !anchor ? Rect{} : anchor->placed_;
    int depth = root || !anchor ? 0 : anchor->depth_ + 1;
    bool canvasAbove = !root && above;
    for (std::size_t i = begin; i-- > 0;) {
        RectTransform* rt = chain[i];
        const bool again = rt->pass_ == pass.id;
        rt->pass_ = pass.id;
        rt->depth_ = depth;
        rt->settledAt_ = pass.log.now();  // a change its own placement causes unsettles it
        rt->canvasAbove_ = canvasAbove;
        rt->canvasHere_ = (root && i + 1 == begin) || EnabledCanvas(rt->gameObject());
        if (root && i + 1 == begin) root->DriveRootRect(*rt);
        rt->Place(parent);
        const Rect placed = rt->placedRect();
        if (again && !(placed == rt->placed_)) pass.log.Record(depth + 1);  // its children move
        rt->placed_ = placed;
        parent = placed;
        ++depth;
        canvasAbove = canvasAbove || rt->canvasHere_;
    }
}

void RectTransform::Place(const Rect& parent) {
    Vector2 pmin = Min(parent), psize = Size(parent);
    Vector2 amin = Add(pmin, Mul(anchorMin, psize));
    Vector2 amax = Add(pmin, Mul(anchorMax, psize));
    Vector2 span = Sub(amax, amin);
    const Vector2 before = size_;
    size_ = Add(span, sizeDelta);
    if (synced_ && !(size_ == before)) {
        bool heard = false;
        for (Component* c : gameObject()->GetComponents<Component>()) {
            Component::rectChangeUnheard = false;
            c->OnRectTransformDimensionsChange();
            heard = heard || !Component::rectChangeUnheard;
        }
        if (heard && pass.nesting > 0) pass.log.Record(0);  // a listener may change anything
    }
    Vector2 ref = Add(amin, Mul(span, pivot));

    Transform* t = transform();
    const Vector3 now = t->localPosition;
    Vector2 local{now.x, now.y};
    if (synced_ && anchoredPosition == lastAnchored_ && !(local == lastLocal_))
        anchoredPosition = Sub(local, lastRef_);  // the Transform was moved directly
    Vector2 placed = Add(ref, anchoredPosition);
    t->localPosition = Vector3{placed.x, placed.y, now.z};
    lastAnchored_ = anchoredPosition;
    lastLocal_ = placed;
    lastRef_ = ref;
    synced_ = true;
}

Rect RectTransform::rect() {
    Resolve();
    return {-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y};
}

Vector2 RectTransform::size() {
    Resolve();
    return size_;
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() {
    Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMax(), 0}, Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
    auto c = GetLocalCorners();
    for (auto& v : c) v = TransformPoint(v);
    return c;
}

namespace {
struct Step {
    Vector3 position;
    Vector3 scale;
};

// The transforms from `go` up to its root canvas (or the scene root), innermost first. One
// Resolve places a rectangle and every parent rectangle it hangs from, so a level is resolved
// only where such a run begins.
std::vector<Step> Chain(GameObject* go) {
    const Canvas* top = nullptr;  // the root canvas: the enabled canvas highest up
    for (GameObject* a = go; a; a = a->parent())
        for (auto* c : a->GetComponents<Canvas>())
            if (c->enabled()) {
                top = c;
                break;
            }
    std::vector<Step> chain;
    bool placed = false;  // by the Resolve of a level below
    for (; go; go = go->parent()) {
        auto* rt = go->GetComponent<RectTransform>();
        if (rt && !placed) rt->Resolve();
        Transform* t = go->transform();
        chain.push_back({t->localPosition, t->localScale});
        if (rt && top && top->gameObject() == go) break;
        placed = rt && rt->parentRect();
    }
    return chain;
}

float Divide(float a, float b) {
    return b == 0 ? 0 : a / b;
}
}  // namespace

Vector3 RectTransform::TransformPoint(Vector3 p) {
    for (auto& s : Chain(gameObject()))
        p = {s.position.x + p.x * s.scale.x, s.position.y + p.y * s.scale.y,
             s.position.z + p.z * s.scale.z};
    return p;
}

Vector3 RectTransform::InverseTransformPoint(Vector3 p) {
    auto chain = Chain(gameObject());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = {Divide(p.x - it->position.x, it->scale.x), Divide(p.y - it->position.y, it->scale.y),
             Divide(p.z - it->position.z, it->scale.z)};
    return p;
}

Vector3 RectTransform::position() {
    return TransformPoint({0, 0, 0});
}

Vector2 RectTransform::offsetMin() const {
    return Sub(anchoredPosition, Mul(sizeDelta, pivot));
}

Vector2 RectTransform::offsetMax() const {
    return Add(anchoredPosition, Mul(sizeDelta, Sub({1, 1}, pivot)));
}

void RectTransform::set_offsetMin(Vector2 v) {
    Touched();
    Vector2 d = Sub(v, offsetMin());
    sizeDelta = Sub(sizeDelta, d);
    anchoredPosition = Add(anchoredPosition, Mul(d, Sub({1, 1}, pivot)));
}

void RectTransform::set_offsetMax(Vector2 v) {
    Touched();
    Vector2 d = Sub(v, offsetMax());
    sizeDelta = Add(sizeDelta, d);
    anchoredPosition = Add(anchoredPosition, Mul(d, pivot));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int a = int(axis);
    RectTransform* p = parentRect();
    // Whether this is a root canvas; within a pass the parent placed in it knows the canvases
    // above.
    auto root = [&] {
        if (pass.nesting > 0 && p->pass_ == pass.id)
            return EnabledCanvas(gameObject()) && !p->canvasAbove_ && !p->canvasHere_;
        return Canvas::RootOn(gameObject()) != nullptr;
    };
    float parentSize = p && !root() ? At(p->size(), a) : 0;
    Touched();
    At(sizeDelta, a) = size - parentSize * (At(anchorMax, a) - At(anchorMin, a));
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    Touched();
    int a = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    At(anchorMin, a) = At(anchorMax, a) = end ? 1.f : 0.f;
    At(sizeDelta, a) = size;
    At(anchoredPosition, a) =
        end ? -inset - size * (1 - At(pivot, a)) : inset + size * At(pivot, a);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rt, Vector2 sp) {
    if (!rt) return false;
    Vector3 local = rt->InverseTransformPoint({sp.x, sp.y, 0});
    return Contains(rt->rect(), {local.x, local.y});
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rt, Vector2 sp,
                                                              Vector2* local) {
    if (!rt) return false;
    Vector3 p = rt->InverseTransformPoint({sp.x, sp.y, 0});
    if (local) *local = {p.x, p.y};
    return true;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rt, Vector2 sp,
                                                              Vector3* world) {
    if (!rt) return false;
    if (world) *world = {sp.x, sp.y, rt->position().z};
    return true;
}

}  // namespace reef
