/*
 * Lets scripts listen to control values and set spacing or scroll positions through a transform.
 * Each operation runs inside Guarded and looks its component up with On; a null transform or a
 * missing component ends it silently, without a log line. The guard covers the setup only: a
 * listener runs later, outside it, so an error from the script function goes to whoever raised the
 * event.
 */
#include "ui_binding/ui_events.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect_transform.h"  // ui_scroll_rect.h uses it inline

namespace reef {

namespace {

// Runs `body`; an error is logged with the operation's name and the whole text.
template <class F>
void Guarded(const char* operation, F&& body) {
    // Only exceptions derived from std::exception are caught; others pass through.
    try {
        body();
    } catch (const std::exception& e) {
        Debug::Log(std::string("UIEvent.") + operation + " error: " + e.what());
    }
}

template <class T>
T* On(Transform* tf) {
    return tf ? tf->GetComponent<T>() : nullptr;
}

// Arg must suit the control's event and is all the script receives; the object is not passed.
// Every call adds one more listener, and the listener is the function's only holder, so nothing
// here can release it separately.
template <class Control, class Arg>
void Forward(Transform* tf, ScriptFunction func) {
    auto* control = On<Control>(tf);
    if (!control || !func) return;
    // The shared pointer lets copies of the listener use one script function instead of copying
    // it.
    control->onValueChanged.AddListener(
        [fn = std::make_shared<ScriptFunction>(std::move(func))](Arg v) {
            if (*fn) fn->Call(v);
        });
}

}  // namespace

void UIEvent::AddToggleValueChange(Transform* tf, ScriptFunction func) {
    Guarded("AddToggleValueChange", [&] { Forward<Toggle, bool>(tf, std::move(func)); });
}

void UIEvent::AddSliderOnValueChange(Transform* tf, ScriptFunction func) {
    Guarded("AddSliderOnValueChange", [&] { Forward<Slider, float>(tf, std::move(func)); });
}

void UIEvent::AddInputOnValueChange(Transform* tf, ScriptFunction func) {
    Guarded("AddInputOnValueChange",
            [&] { Forward<InputField, const std::string&>(tf, std::move(func)); });
}

void UIEvent::SetVerticalSpacing(Transform* tf, float spacing) {
    Guarded("SetVerticalSpacing", [&] {
        if (auto* g = On<VerticalLayoutGroup>(tf)) g->spacing = spacing;
    });
}

void UIEvent::SetHorizontalSpacing(Transform* tf, float spacing) {
    Guarded("SetHorizontalSpacing", [&] {
        if (auto* g = On<HorizontalLayoutGroup>(tf)) g->spacing = spacing;
    });
}

// The position is handed on as given, with no range check here.
void UIEvent::SetScrollVerticalPosition(Transform* tf, float position) {
    Guarded("SetScrollVerticalPosition", [&] {
        if (auto* s = On<ScrollRect>(tf)) s->set_verticalNormalizedPosition(position);
    });
}

void UIEvent::SetScrollHorizontalPosition(Transform* tf, float position) {
    Guarded("SetScrollHorizontalPosition", [&] {
        if (auto* s = On<ScrollRect>(tf)) s->set_horizontalNormalizedPosition(position);
    });
}

}  // namespace reef
