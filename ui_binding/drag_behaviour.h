#pragma once
#include <cstdint>
#include <string>

#include "binding/script_ref.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui_handlers.h"

namespace reef {

class Canvas;
class ScrollRect;

// Sends the drags of its object to script functions, each called as f(obj, pointer event).
//
// A drag of a cell inside a scrolling grid (needPanDing set, the object's grandparent named
// "Grid") may be a scroll gesture instead: its first step decides. Mostly horizontal, it belongs
// to `scroll` for its whole length (begin, steps and end are handed over; dragFunc is not
// called); otherwise "TeamPanel"."ScrollDragCall" is called once and the drag is an ordinary
// one. While a drag with beginDragFunc is in flight, the object's canvas group stops blocking
// pointer hits, so that the drop lands on what is under the pointer.
class DragBehaviour : public Component,
                      public IBeginDragHandler,
                      public IDragHandler,
                      public IEndDragHandler {
public:
    std::string TypeName() const override { return "DragBehaviour"; }

    ScriptFunction dragFunc;
    ScriptFunction beginDragFunc;
    ScriptFunction endDragFunc;
    Ref<GameObject> obj;  // passed to the functions
    Ref<Canvas> canvas;   // when set, obj follows the pointer on the canvas's plane
    bool needPanDing = false;
    bool mask = false;           // the current drag started inside a grid
    std::int32_t checkMask = 0;  // 0 undecided, 1 the scroll view's, 2 the object's
    Ref<ScrollRect> scroll;

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    // Releases the three functions.
    void OnDestroy() override;

private:
    void FollowPointer(const PointerEventData& e);
};

}  // namespace reef
