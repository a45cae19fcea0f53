/*
 * Follows one press through three states: pointer down starts it, the first step past the
 * threshold calls func and ends the measuring, and pointer up makes it ready again. A press that
 * crosses the threshold thus reports one swipe, however far it goes on.
 */
#include "ui_binding/my_drag.h"

#include "engine/core/application.h"
#include "engine/ui/ui_pointer_event.h"

namespace reef {

// Read once, at construction: a width of 1920 gives 96 pixels, and a later change of width does
// not alter it.
MyDrag::MyDrag() : fingerActionSensitivity(float(Screen::width) * 0.05f) {}

void MyDrag::Start() {
    fingerBeginX = fingerBeginY = 0;
    fingerCurrentX = fingerCurrentY = 0;
    fingerSegmentX = fingerSegmentY = 0;
    fingerTouchState = state_null;
}

void MyDrag::OnPointerDown(PointerEventData& e) {
    // A second press before the release is ignored, so the starting point stays that of the first.
    if (fingerTouchState != state_null) return;
    fingerTouchState = state_touch;
    fingerBeginX = e.position.x;
    fingerBeginY = e.position.y;
}

void MyDrag::OnDrag(PointerEventData& e) {
    if (fingerTouchState != state_touch) return;
    fingerCurrentX = e.position.x;
    fingerCurrentY = e.position.y;
    fingerSegmentX = fingerCurrentX - fingerBeginX;
    fingerSegmentY = fingerCurrentY - fingerBeginY;
    // Squares are compared to avoid a square root. Vertical movement counts too: with a threshold
    // of 96, a step to (60, 80) gives 10000 > 9216 and calls func(true).
    const float distance2 = fingerSegmentX * fingerSegmentX + fingerSegmentY * fingerSegmentY;
    if (distance2 > fingerActionSensitivity * fingerActionSensitivity) {
        // Set before the call, so a drag step arriving while func runs cannot report the swipe
        // again.
        fingerTouchState = state_add;
        if (func) func.Call(fingerSegmentX > 0);
    }
}

void MyDrag::OnPointerUp(PointerEventData&) {
    fingerTouchState = state_null;
}

}  // namespace reef
