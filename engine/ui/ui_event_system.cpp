/*
 * Turns touches into pointer, drag and selection calls on scene objects. Each frame the current
 * system's Update passes every touch to ProcessTouch, which finds the topmost graphic under it and
 * goes on to Press, to ExitAndEnter and Drag, or to Release. One PointerEventData per finger, kept
 * in pointers_, carries the state from press to release. Handlers may destroy objects or switch
 * the system off, so targets are held as Ref and current() is checked again after calls.
 */
#include "engine/ui/ui_event_system.h"

#include <algorithm>
#include <set>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_vector.h"

namespace reef {

using namespace uiv;

namespace {

std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> s;
    return s;
}

Canvas* CanvasOn(const GameObject* go) {
    for (auto* c : go->GetComponents<Canvas>())
        if (c->enabled()) return c;
    return nullptr;
}

bool HasRaycaster(const GameObject* go) {
    for (auto* r : go->GetComponents<GraphicRaycaster>())
        if (r->enabled()) return true;
    return false;
}

struct Scope {
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    bool raycast = false;
};

// The graphics under the point below `root`, depth first (parents first) on an explicit stack;
// each object sees the canvas scope of its nearest canvas above.
void Collect(GameObject* root, int& order, Vector2 sp, std::vector<RaycastResult>& out) {
    std::vector<std::pair<GameObject*, Scope>> stack{{root, Scope{}}};
    while (!stack.empty()) {
        auto [go, scope] = stack.back();
        stack.pop_back();
        // Children are not pushed either, so an inactive object hides its whole subtree.
        if (!go->alive() || !go->activeInHierarchy()) continue;
        if (Canvas* c = CanvasOn(go)) {
            // A nested canvas without overrideSorting keeps the order of the scope around it, but
            // it still replaces the canvas and needs its own raycaster.
            if (!scope.canvas || c->overrideSorting) scope.sortingOrder = c->sortingOrder;
            scope.canvas = c;
            scope.raycast = HasRaycaster(go);
        }
        if (scope.canvas)
            for (auto* g : go->GetComponents<Graphic>()) {
                // Counted for every graphic under a canvas, hit or not, so that depth reflects the
                // position in the whole traversal.
                int depth = order++;
                if (scope.raycast && g->Raycast(sp))
                    out.push_back({Ref<GameObject>(go), g, scope.sortingOrder, depth, sp});
            }
        // Pushed in reverse so the first child is popped first; later siblings get a higher depth
        // and end up on top.
        const auto& children = go->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, scope);
    }
}

int Depth(const GameObject* go) {
    int d = 0;
    for (; go; go = go->parent()) ++d;
    return d;
}

// Brings both objects to the same depth, then climbs in step. Without a shared ancestor both reach
// null together, and null is returned.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    int da = Depth(a), db = Depth(b);
    for (; da > db; --da) a = a->parent();
    for (; db > da; --db) b = b->parent();
    while (a != b) {
        a = a->parent();
        b = b->parent();
    }
    return a;
}

template <class H, class F>
void Send(const Ref<GameObject>& target, F&& call) {
    if (GameObject* go = target.get()) ExecuteEvents::Execute<H>(go, call);
}

}  // namespace

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

EventSystem* EventSystem::current() {
    auto& s = Systems();
    // Systems are listed in the order they were enabled; when the first is disabled, the next one
    // takes over.
    return s.empty() ? nullptr : s.front();
}

void EventSystem::OnEnable() {
    Systems().push_back(this);
}

void EventSystem::OnDisable() {
    // Removed first, so current() no longer returns this system while the handlers below run.
    std::erase(Systems(), this);
    // Finish what is in flight so no object is left mid-drag or hovered.
    auto pointers = std::move(pointers_);
    pointers_.clear();
    for (auto& [id, d] : pointers) {
        if (d->dragging) Send<IEndDragHandler>(d->pointerDrag, [&](auto& h) { h.OnEndDrag(*d); });
        ExitAndEnter(*d, nullptr);
    }
    BaseEventData e(this);
    SetSelectedGameObject(nullptr, e);
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    BaseEventData e(this);
    SetSelectedGameObject(go, e);
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData& e) {
    // Reached when an OnDeselect or OnSelect handler selects something itself; the nested request
    // is logged and dropped.
    if (selecting_) {
        Debug::LogError("Attempting to select " + (go ? go->name : std::string("nothing")) +
                        " while already selecting an object.");
        return;
    }
    if (go == selected_.get()) return;
    selecting_ = true;
    Send<IDeselectHandler>(selected_, [&](auto& h) { h.OnDeselect(e); });
    // Changed between the two calls: OnDeselect still sees the old selection, OnSelect already
    // sees the new one.
    selected_ = go;
    Send<ISelectHandler>(selected_, [&](auto& h) { h.OnSelect(e); });
    selecting_ = false;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 sp) const {
    std::vector<RaycastResult> out;
    int order = 0;
    auto roots = World::Get().roots();
    for (auto* root : roots) Collect(root, order, sp, out);
    // The canvas order decides before depth: a hit with order 5 and depth 2 comes before one with
    // order 0 and depth 9.
    std::stable_sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return out;
}

void EventSystem::RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& out) const {
    out = RaycastAll(e.position);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    Vector2 at;
    if (pointerId < 0) {
        Vector3 m = Input::mousePosition();
        at = {m.x, m.y};
    } else {
        bool found = false;
        for (int i = 0; i < Input::touchCount() && !found; ++i) {
            Touch t = Input::GetTouch(i);
            if (t.fingerId == pointerId) {
                at = t.position;
                found = true;
            }
        }
        if (!found) return false;
    }
    return !RaycastAll(at).empty();
}

PointerEventData* EventSystem::GetPointerData(int pointerId) {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

void EventSystem::Update() {
    // Other enabled systems stay idle, so a touch is not handled twice.
    if (current() != this) return;
    if (selected_) {
        BaseEventData e(this);
        Send<IUpdateSelectedHandler>(selected_, [&](auto& h) { h.OnUpdateSelected(e); });
    }
    std::set<int> live;
    for (int i = 0; i < Input::touchCount(); ++i) {
        if (current() != this) return;  // a handler switched this system off
        Touch t = Input::GetTouch(i);
        live.insert(t.fingerId);
        ProcessTouch(t);
    }
    // A pointer that vanished without a release (input reset) is released where it was.
    std::vector<int> gone;
    // Ids are collected first because Release runs handlers that may change pointers_.
    for (auto& [id, d] : pointers_)
        if (!live.count(id)) gone.push_back(id);
    for (int id : gone) {
        auto it = pointers_.find(id);
        if (it == pointers_.end() || current() != this) continue;
        // Taken out of the map before Release, so handlers see the pointer as up, as in
        // ProcessTouch.
        auto d = std::move(it->second);
        pointers_.erase(it);
        d->delta = {};
        Release(*d, Over(*d));
    }
}

GameObject* EventSystem::Over(PointerEventData& d) const {
    auto hits = RaycastAll(d.position);
    d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    return d.pointerCurrentRaycast.gameObject.get();
}

void EventSystem::ProcessTouch(const Touch& t) {
    bool pressed = t.phase == TouchPhase::Began;
    bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    auto& slot = pointers_[t.fingerId];
    // A new press always starts from fresh data. A finger first seen in a later phase gets data
    // too, but without Press it has no press or drag target.
    if (pressed || !slot) {
        slot = std::make_shared<PointerEventData>(this);
        slot->pointerId = t.fingerId;
        slot->position = t.position;
    }
    // Keeps the data alive after the erase below, or after a handler disables the system and
    // OnDisable empties the map.
    std::shared_ptr<PointerEventData> keep = slot;
    if (released) pointers_.erase(t.fingerId);  // handlers below see the pointer as up
    PointerEventData& d = *keep;
    d.Reset();
    // Must come before the position is overwritten; fresh data already holds the touch position
    // and gives a zero delta.
    d.delta = Sub(t.position, d.position);
    d.position = t.position;
    d.button = PointerEventData::InputButton::Left;
    GameObject* over = Over(d);

    if (pressed) Press(d, over);
    if (current() != this) return;  // switched off by a handler: OnDisable ended the pointer
    if (released) {
        Release(d, over);
    } else {
        ExitAndEnter(d, over);
        Drag(d);
    }
}

void EventSystem::Press(PointerEventData& d, GameObject* over) {
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;

    // Pressing anywhere but on the selected object clears the selection; selecting the new object
    // is left to its handlers.
    if (ExecuteEvents::GetEventHandler<ISelectHandler>(over) != selected_.get())
        SetSelectedGameObject(nullptr, d);
    ExitAndEnter(d, over);

    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        over, [&](auto& h) { h.OnPointerDown(d); });
    if (current() != this) return;
    // An object that handles clicks but not presses still becomes the press target, which Release
    // needs to recognise a click.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);

    float now = Time::unscaledTime();
    LastClick& last = lastClicks_[d.pointerId];
    // Each press is measured against the previous one, not the first: presses on one object at 0,
    // 0.2 and 0.4 seconds count 1, 2 and 3.
    if (pressed && last.press.get() == pressed && now - last.time < 0.3f)
        d.clickCount = last.count + 1;
    else
        d.clickCount = 1;
    d.clickTime = now;
    last = {Ref<GameObject>(pressed), now, d.clickCount};

    d.pointerPress = pressed;
    d.rawPointerPress = over;
    d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    Send<IInitializePotentialDragHandler>(d.pointerDrag,
                                          [&](auto& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Drag(PointerEventData& d) {
    if (!d.pointerDrag || !d.IsPointerMoving()) return;
    if (!d.dragging) {
        float threshold = float(pixelDragThreshold);
        // Distance is measured from the press point and compared squared. With a threshold of 10,
        // an offset of (6, 7) gives 85 and waits, while (8, 6) gives 100 and starts the drag.
        if (d.useDragThreshold &&
            SqrMagnitude(Sub(d.position, d.pressPosition)) < threshold * threshold)
            return;
        Send<IBeginDragHandler>(d.pointerDrag, [&](auto& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        if (current() != this) return;
    }
    // When the drag belongs to another object, such as a scrolling parent of a pressed button, the
    // pressed object gets its pointer-up now and can no longer be clicked.
    if (d.pointerPress != d.pointerDrag) {
        Send<IPointerUpHandler>(d.pointerPress, [&](auto& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    Send<IDragHandler>(d.pointerDrag, [&](auto& h) { h.OnDrag(d); });
}

void EventSystem::Release(PointerEventData& d, GameObject* over) {
    Send<IPointerUpHandler>(d.pointerPress, [&](auto& h) { h.OnPointerUp(d); });
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    GameObject* pressed = d.pointerPress.get();
    // A click needs the release to land on the same handler as the press, with no drag under way;
    // otherwise a drag in progress is offered as a drop.
    if (pressed && pressed == clickHandler && d.eligibleForClick && !d.dragging)
        Send<IPointerClickHandler>(d.pointerPress, [&](auto& h) { h.OnPointerClick(d); });
    else if (d.dragging && d.pointerDrag)
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over, [&](auto& h) { h.OnDrop(d); });
    d.eligibleForClick = false;
    d.lastPress = d.pointerPress;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    // Runs after OnDrop, with dragging and pointerDrag still set for both handlers.
    if (d.dragging) Send<IEndDragHandler>(d.pointerDrag, [&](auto& h) { h.OnEndDrag(d); });
    d.dragging = false;
    d.pointerDrag = nullptr;
    ExitAndEnter(d, nullptr);  // a lifted finger hovers nothing
}

void EventSystem::ExitAndEnter(PointerEventData& d, GameObject* enter) {
    // Also taken when the object last entered has been destroyed: its surviving ancestors are told
    // of the exit before the new chain is entered.
    if (!enter || !d.pointerEnter) {
        auto hovered = std::move(d.hovered);
        d.hovered.clear();
        for (auto& h : hovered) Send<IPointerExitHandler>(h, [&](auto& x) { x.OnPointerExit(d); });
        if (!enter) {
            d.pointerEnter = nullptr;
            return;
        }
    }
    GameObject* old = d.pointerEnter.get();
    if (old == enter) return;
    // Objects above the common ancestor stay hovered and are not called. Moving between two
    // sibling buttons exits one and enters the other, while their panel notices nothing.
    GameObject* common = CommonRoot(old, enter);
    for (GameObject* t = old; t && t != common; t = t->parent()) {
        Ref<GameObject> ref(t);
        Send<IPointerExitHandler>(ref, [&](auto& x) { x.OnPointerExit(d); });
        std::erase(d.hovered, ref);
    }
    d.pointerEnter = enter;
    for (GameObject* t = enter; t && t != common; t = t->parent()) {
        Ref<GameObject> ref(t);
        Send<IPointerEnterHandler>(ref, [&](auto& x) { x.OnPointerEnter(d); });
        d.hovered.push_back(ref);
    }
}

}  // namespace reef
