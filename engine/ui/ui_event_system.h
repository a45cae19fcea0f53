#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/input/input.h"
#include "engine/ui/ui_handlers.h"
#include "engine/ui/ui_pointer_event.h"

namespace reef {

// Routes pointer input to the user interface. The current event system (the first one enabled)
// reads the touches of the frame in its Update:
//   - first the selected object gets the update-selected event;
//   - a press hit-tests the canvases (see RaycastAll), deselects when the press lands outside
//     the selection, sends pointer-enter, sends pointer-down to the first handler from the hit
//     object upwards (that object becomes pointerPress; without one, the click handler does),
//     picks the drag handler the same way and sends it initialize-potential-drag;
//   - a moving pointer sends enter/exit as it crosses objects; once it has moved
//     pixelDragThreshold pixels from the press (unless the drag handler turned the threshold
//     off) the drag handler gets begin-drag, then a drag on every frame with movement; a drag
//     that begins on another object than the pressed one sends pointer-up to the pressed one;
//   - a release sends pointer-up to the pressed object, a click when it is released over the
//     pressed object without a drag, a drop to the first drop handler under the pointer after
//     a drag, then end-drag, then pointer-exit.
// Enter and exit follow pressed pointers only (touch semantics): a pointer moving with no
// button down hovers nothing. Handler exceptions are logged and do not stop the routing; a
// handler that switches the event system off ends the routing of the frame (OnDisable ends
// drags in flight, sends exit and clears the selection).
class EventSystem : public Component {
public:
    std::string TypeName() const override { return "EventSystem"; }

    int pixelDragThreshold = 10;

    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    // Sends deselect to the old selection and select to the new one.
    void SetSelectedGameObject(GameObject* go);
    void SetSelectedGameObject(GameObject* go, BaseEventData& e);
    bool alreadySelecting() const { return selecting_; }

    // Graphics hit at the screen point, topmost first: higher canvas sorting order first, then
    // later in drawing order. Only active graphics with raycastTarget on canvases that have an
    // enabled GraphicRaycaster count, and raycast filters (CanvasGroup.blocksRaycasts, masks)
    // above them may reject the hit.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    void RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& out) const;
    // Whether the pointer is over a user-interface graphic: a touch's finger id, or -1 for the
    // mouse position.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // The routing state of a pointer that is down, or null.
    PointerEventData* GetPointerData(int pointerId);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct LastClick {
        Ref<GameObject> press;
        float time = 0;
        int count = 0;
    };

    void ProcessTouch(const Touch& t);
    void Press(PointerEventData& d, GameObject* over);
    void Release(PointerEventData& d, GameObject* over);
    void Drag(PointerEventData& d);
    void ExitAndEnter(PointerEventData& d, GameObject* enter);
    GameObject* Over(PointerEventData& d) const;

    // Shared so that routing keeps a pointer's data while a handler disables this system.
    std::map<int, std::shared_ptr<PointerEventData>> pointers_;
    std::map<int, LastClick> lastClicks_;
    Ref<GameObject> selected_;
    bool selecting_ = false;
};

}  // namespace reef
