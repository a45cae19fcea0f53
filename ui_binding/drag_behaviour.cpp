#include "ui_binding/drag_behaviour.h"

#include <cmath>
#include <memory>

#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_rect_transform.h"
#include "util/util_calls.h"

namespace reef {

namespace {
// The scripts get a copy of the event: the event system's own data lives only while it routes
// the pointer.
std::shared_ptr<PointerEventData> ForScripts(const PointerEventData& e) {
    return std::make_shared<PointerEventData>(e);
}

bool InGrid(const GameObject* go) {
    const GameObject* parent = go ? go->parent() : nullptr;
    const GameObject* grandparent = parent ? parent->parent() : nullptr;
    return grandparent && grandparent->name == "Grid";
}
}  // namespace

void DragBehaviour::OnBeginDrag(PointerEventData& e) {
    if (!beginDragFunc) return;
    if (auto* group = GetComponent<CanvasGroup>()) group->blocksRaycasts = false;
    beginDragFunc.Call(obj.get(), ForScripts(e));
    if (!alive()) return;  // the function destroyed it
    if (needPanDing && InGrid(gameObject())) {
        mask = true;
        checkMask = 0;
        if (ScrollRect* s = scroll.get()) s->OnBeginDrag(e);
    } else {
        mask = false;
    }
}

void DragBehaviour::OnDrag(PointerEventData& e) {
    if (mask) {
        if (checkMask == 0) {
            if (std::fabs(e.delta.x) > std::fabs(e.delta.y)) {
                checkMask = 1;
            } else {
                checkMask = 2;
                Util::CallMethod("TeamPanel", "ScrollDragCall");
            }
        }
        if (checkMask == 1) {
            if (ScrollRect* s = scroll.get()) s->OnDrag(e);
            return;
        }
    }
    if (!dragFunc) return;
    if (canvas) FollowPointer(e);
    dragFunc.Call(obj.get(), ForScripts(e));
}

void DragBehaviour::OnEndDrag(PointerEventData& e) {
    if (checkMask == 1)
        if (ScrollRect* s = scroll.get()) s->OnEndDrag(e);
    if (!endDragFunc) return;
    // The object takes pointer hits again even when the script function fails.
    struct Restore {
        Ref<DragBehaviour> self;
        ~Restore() {
            if (self)
                if (auto* group = self->GetComponent<CanvasGroup>()) group->blocksRaycasts = true;
        }
    } restore{Ref<DragBehaviour>(this)};
    endDragFunc.Call(obj.get(), ForScripts(e));
}

void DragBehaviour::OnDestroy() {
    dragFunc.Reset();
    beginDragFunc.Reset();
    endDragFunc.Reset();
}

// Moves obj to the pointer's world position on the plane of the canvas's rectangle.
void DragBehaviour::FollowPointer(const PointerEventData& e) {
    GameObject* target = obj.get();
    Canvas* c = canvas.get();
    if (!target || !c) return;
    auto* plane = c->GetComponent<RectTransform>();
    Vector3 world;
    if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(plane, e.position, &world))
        return;
    // User-interface world space is the rectangles' own chain up to the root canvas.
    if (GameObject* parent = target->parent())
        if (auto* parentRect = parent->GetComponent<RectTransform>()) {
            target->transform()->localPosition = parentRect->InverseTransformPoint(world);
            return;
        }
    target->transform()->set_position(world);
}

}  // namespace reef
