// UIEvent: value-change bindings and scroll and layout setters for the scripts. Each operation
// logs any error it meets (at information level, naming itself) instead of raising it.
#pragma once
#include "binding/script_ref.h"

namespace reef {

class Transform;

class UIEvent {
public:
    static void AddToggleValueChange(Transform* tf, ScriptFunction func);    // func(isOn)
    static void AddSliderOnValueChange(Transform* tf, ScriptFunction func);  // func(value)
    static void AddInputOnValueChange(Transform* tf, ScriptFunction func);   // func(text)
    static void SetVerticalSpacing(Transform* tf, float spacing);
    static void SetHorizontalSpacing(Transform* tf, float spacing);
    static void SetScrollVerticalPosition(Transform* tf, float position);
    static void SetScrollHorizontalPosition(Transform* tf, float position);
};

}  // namespace reef
