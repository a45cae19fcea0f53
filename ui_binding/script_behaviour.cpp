/*
 * Connects a script module to its object's life events and attaches script functions to controls,
 * pointer events, drags and drops. Control bindings wrap the function in a shared slot, record it
 * in buttons or scrollrects and capture the same slot in the control's listener, so emptying it
 * from the component silences the control. Pointer, drag and drop bindings store the function on a
 * helper component instead, and ClearClick and ClearValueChange do not reach those.
 */
#include "ui_binding/script_behaviour.h"

#include <exception>

#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/controls/ui_selectable.h"
#include "engine/controls/ui_slider.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_rect_transform.h"  // ui_scroll_rect.h uses it inline
#include "ui_binding/drag_behaviour.h"
#include "ui_binding/drop_behaviour.h"
#include "ui_binding/pointer_event_listener.h"
#include "util/util_calls.h"

namespace reef {

namespace {
LuaBehaviour::Slot NewSlot(ScriptFunction fn) {
    return std::make_shared<ScriptFunction>(std::move(fn));
}

// Dereferences go, so callers test it for null first.
template <class T>
T* GetOrAdd(GameObject* go) {
    if (auto* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
}

// A control bound to a function that the component does not have: nothing is bound.
void NoControl(const char* operation, const GameObject* go, const char* control) {
    Debug::LogWarning(std::string("LuaBehaviour ") + operation + ": " + go->name + " has no " +
                      control);
}
}  // namespace

void LuaBehaviour::Awake() {
    CallOptionalMethod(luaScriptName, "Awake", gameObject());  // hooks a module may leave out
}

void LuaBehaviour::Start() {
    CallOptionalMethod(luaScriptName, "Start");
}

void LuaBehaviour::OnDestroy() {
    // The functions are released and the line logged even when the script's OnDestroy fails.
    std::exception_ptr failure;
    try {
        CallOptionalMethod(luaScriptName, "OnDestroy");
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after the script's hook, so the functions in buttons still work while the hook
    // executes. Only buttons is emptied here; scrollrects is left to ClearValueChange or to the
    // component's own end.
    ClearClick();
    GameObject* go = gameObject();
    Debug::LogDebug("~" + (go ? go->name : std::string()) + " was destroy!");
    // Rethrown last, so the caller still sees the script's error once the cleanup is done.
    if (failure) std::rethrow_exception(failure);
}

void LuaBehaviour::OnClick() {
    Util::CallMethod(luaScriptName, "OnClick");
}

void LuaBehaviour::OnClickEvent(GameObject* go) {
    Util::CallMethod(luaScriptName, "OnClick", go);
}

void LuaBehaviour::OnTweenAnimCall(const std::string& msg) {
    Util::CallMethod(luaScriptName, "OnTweenAnimCall", msg);
}

void LuaBehaviour::AddClick(GameObject* go, ScriptFunction luafunc) {
    if (!go || !luafunc) return;
    Slot slot = NewSlot(std::move(luafunc));
    // The table is keyed by object name, while listeners add up on the button. Binding twice to an
    // object named "ok" leaves one entry in buttons, the second slot, but two listeners that both
    // run on a click; ClearClick then empties only the second.
    Bind(go->name, slot);
    GetOrAdd<Button>(go)->onClick.AddListener([slot, target = Ref<GameObject>(go)] {
        if (*slot) slot->Call(target.get());
    });
}

void LuaBehaviour::RemoveClick(GameObject* go) {
    if (!go) return;
    auto* button = go->GetComponent<Button>();
    if (!button) return;
    button->onClick.RemoveAllListeners();
    buttons.erase(go->name);
}

void LuaBehaviour::ClearClick() {
    // Resets the function inside the slot, not just the table's pointer. The listeners hold their
    // own share of the slot, so clearing the map alone would leave the functions alive and still
    // called.
    for (auto& [name, slot] : buttons)
        if (slot) slot->Reset();
    buttons.clear();
}

// Passes only the object, not the new value, and records the slot in buttons, so ClearClick
// releases it. AddSliderChange passes the value too and is released by ClearValueChange.
void LuaBehaviour::AddSliderListener(GameObject* slider, ScriptFunction luafunc) {
    if (!slider || !luafunc) return;
    auto* control = slider->GetComponent<Slider>();
    // Tested before the slot is made, so a missing control leaves no entry in the table.
    if (!control) return NoControl("AddSliderListener", slider, "Slider");
    Slot slot = NewSlot(std::move(luafunc));
    Bind(slider->name, slot);
    control->onValueChanged.AddListener([slot, target = Ref<GameObject>(slider)](float) {
        if (*slot) slot->Call(target.get());
    });
}

void LuaBehaviour::AddToggleListener(GameObject* toggle, ScriptFunction luafunc) {
    if (!toggle || !luafunc) return;
    auto* control = toggle->GetComponent<Toggle>();
    if (!control) return NoControl("AddToggleListener", toggle, "Toggle");
    Slot slot = NewSlot(std::move(luafunc));
    Bind(toggle->name, slot);
    control->onValueChanged.AddListener([slot, target = Ref<GameObject>(toggle)](bool isOn) {
        if (*slot) slot->Call(target.get(), isOn);
    });
}

void LuaBehaviour::AddInputEndEditListener(GameObject* go, ScriptFunction luafunc) {
    if (!go || !luafunc) return;
    auto* field = go->GetComponent<InputField>();
    // Unlike the slider, toggle and scroll bindings, a missing control is passed over here without
    // a warning.
    if (!field) return;
    Slot slot = NewSlot(std::move(luafunc));
    Bind(go->name, slot);
    field->onEndEdit.AddListener(
        [slot, target = Ref<GameObject>(go), input = Ref<InputField>(field)](const std::string&) {
            // The text is read from the field at call time and the event's own argument is
            // ignored, which is why the field reference is tested as well as the function.
            if (*slot && input) slot->Call(target.get(), input->text());
        });
}

void LuaBehaviour::AddSliderChange(GameObject* go, ScriptFunction luafunc) {
    if (!go || !luafunc) return;
    auto* control = go->GetComponent<Slider>();
    if (!control) return NoControl("AddSliderChange", go, "Slider");
    Slot slot = NewSlot(std::move(luafunc));
    scrollrects.push_back(slot);
    control->onValueChanged.AddListener([slot, target = Ref<GameObject>(go)](float value) {
        if (*slot) slot->Call(target.get(), value);
    });
}

void LuaBehaviour::AddValueChange(GameObject* go, ScriptFunction luafunc) {
    if (!go || !luafunc) return;
    auto* control = go->GetComponent<ScrollRect>();
    if (!control) return NoControl("AddValueChange", go, "ScrollRect");
    Slot slot = NewSlot(std::move(luafunc));
    scrollrects.push_back(slot);
    control->onValueChanged.AddListener([slot, target = Ref<GameObject>(go)](Vector2 position) {
        if (*slot) slot->Call(target.get(), position);
    });
}

void LuaBehaviour::ClearValueChange() {
    // Entries become null but are not erased: after three bindings and a clear, the list holds
    // three nulls and the next binding lands at index 3. The null test lets a second clear pass
    // over them.
    for (auto& slot : scrollrects) {
        if (slot) slot->Reset();
        slot.reset();
    }
}

void LuaBehaviour::AddPointer(std::map<int, ObjectFunction>& table, GameObject* go,
                              ScriptFunction luafunc, bool down) {
    if (!go || !luafunc) return;
    // The first binding for an instance id wins; a later one returns before touching the listener.
    // The table takes a copy of luafunc because the original is moved into the listener's callback
    // below. Down and up use separate tables, so one object can have one of each.
    if (!table.try_emplace(go->GetInstanceID(), ObjectFunction{Ref<GameObject>(go), luafunc})
             .second)
        return;
    // The listener sits on go, so it calls luafunc(go).
    PointerEventListener* listener = Get(go);
    (down ? listener->onDown : listener->onUp) =
        PointerEventListener::ScriptCallback{std::move(luafunc)};
}

void LuaBehaviour::AddPointerDown(GameObject* go, ScriptFunction luafunc) {
    AddPointer(poinsterDowns, go, std::move(luafunc), true);
}

void LuaBehaviour::AddPointerUp(GameObject* go, ScriptFunction luafunc) {
    AddPointer(poinsterUps, go, std::move(luafunc), false);
}

PointerEventListener* LuaBehaviour::Get(GameObject* go) {
    return PointerEventListener::Get(go);
}

PointerEventListener* LuaBehaviour::Get(Component* c) {
    return c ? PointerEventListener::Get(c->gameObject()) : nullptr;
}

namespace {
// Each drag operation goes through here, so begin, drag and end functions set by separate calls
// gather on one DragBehaviour. obj must not be null.
DragBehaviour* DragOf(GameObject* obj) {
    DragBehaviour* drag = GetOrAdd<DragBehaviour>(obj);
    drag->obj = obj;
    return drag;
}
}  // namespace

// Only obj is tested: an empty luafunc is stored as well and replaces the earlier function.
void LuaBehaviour::AddDrag(GameObject* obj, ScriptFunction luafunc) {
    if (!obj) return;
    DragOf(obj)->dragFunc = std::move(luafunc);
}

void LuaBehaviour::AddDrag(GameObject* obj, ScriptFunction luafunc, const std::string& panel) {
    if (!obj) return;
    DragBehaviour* drag = DragOf(obj);
    drag->dragFunc = std::move(luafunc);
    GameObject* panelObject = GameObject::Find(panel);
    // The canvas is overwritten on every call, so a panel name that finds nothing clears a canvas
    // set earlier.
    drag->canvas = panelObject ? panelObject->GetComponent<Canvas>() : nullptr;
}

void LuaBehaviour::AddBeginDrag(GameObject* obj, ScriptFunction luafunc) {
    if (!obj) return;
    DragOf(obj)->beginDragFunc = std::move(luafunc);
}

void LuaBehaviour::AddBeginDrag(GameObject* obj, ScriptFunction luafunc, bool /*isTrue*/,
                                ScrollRect* scroll) {
    if (!obj) return;
    DragBehaviour* drag = DragOf(obj);
    drag->beginDragFunc = std::move(luafunc);
    // The other drag operations leave needPanDing and scroll alone, so a later call to the shorter
    // AddBeginDrag changes the function but keeps this setting.
    drag->needPanDing = true;
    drag->scroll = scroll;
}

void LuaBehaviour::AddEndDrag(GameObject* obj, ScriptFunction luafunc) {
    if (!obj) return;
    DragOf(obj)->endDragFunc = std::move(luafunc);
}

void LuaBehaviour::AddDrop(GameObject* obj, ScriptFunction luafunc) {
    if (!obj) return;
    // Adds a component each time instead of reusing one: two calls on the same object give two
    // DropBehaviours, each with its own function.
    auto* drop = obj->AddComponent<DropBehaviour>();
    drop->obj = obj;
    drop->dropFunc.Reset();
    drop->dropFunc = std::move(luafunc);
}

}  // namespace reef
