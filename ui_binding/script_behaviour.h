#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/script_ref.h"
#include "engine/core/object.h"
#include "startup/view.h"

namespace reef {

class Component;
class PointerEventListener;
class ScrollRect;

// A user-interface component whose life events go to the script module (global table) named
// by luaScriptName, and through which scripts bind their functions to the object's controls.
// With M = luaScriptName: Awake calls M.Awake(gameObject), Start calls M.Start(), destruction
// calls M.OnDestroy(), then ClearClick(), then logs "~<object name> was destroy!".
//
// Held functions: a control's listener and the component share one slot per binding. Releasing
// a function (ClearClick, ClearValueChange) empties its slot, which drops the script reference
// at once; a control still bound to an emptied slot does nothing when it fires. Functions that
// are never released (replaced entries, pointer-down/up functions) stay held until their holder
// is destroyed: the component for its tables, the control for its listener.
class LuaBehaviour : public View {
public:
    using Slot = std::shared_ptr<ScriptFunction>;
    struct ObjectFunction {
        Ref<GameObject> go;
        ScriptFunction fn;
    };

    std::string TypeName() const override { return "LuaBehaviour"; }

    // Authored on the template; the host never writes either.
    std::string luaScriptName;
    std::string data;

    // Click, slider, toggle and end-of-edit functions by the control's object name.
    std::map<std::string, Slot> buttons;
    // Slider-change and scroll-value functions; released entries stay as null.
    std::vector<Slot> scrollrects;
    // By the object's instance id.
    std::map<int, ObjectFunction> poinsterDowns;
    std::map<int, ObjectFunction> poinsterUps;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Bound to controls on templates; the host never calls them.
    void OnClick();
    void OnClickEvent(GameObject* go);
    // Called by scripts or bound to animation events.
    void OnTweenAnimCall(const std::string& msg);

    // Binding operations: each does nothing for a null object or an empty function.
    // buttons[go.name] = luafunc (replacing); the object's button (added when absent) gets a
    // listener calling luafunc(go).
    void AddClick(GameObject* go, ScriptFunction luafunc);
    // Removes every click listener of the object's button and its entry in buttons; the
    // function is not released.
    void RemoveClick(GameObject* go);
    // Releases every function in buttons and empties it.
    void ClearClick();
    // luafunc(slider) on every value change of its Slider.
    void AddSliderListener(GameObject* slider, ScriptFunction luafunc);
    // luafunc(toggle, isOn) on every change of its Toggle.
    void AddToggleListener(GameObject* toggle, ScriptFunction luafunc);
    // luafunc(go, text) when editing of its InputField ends.
    void AddInputEndEditListener(GameObject* go, ScriptFunction luafunc);
    // Appended to scrollrects: luafunc(go, value) on every change of its Slider.
    void AddSliderChange(GameObject* go, ScriptFunction luafunc);
    // Appended to scrollrects: luafunc(go, normalizedPosition) on every change of its
    // ScrollRect.
    void AddValueChange(GameObject* go, ScriptFunction luafunc);
    // Releases every function in scrollrects; the list keeps its length.
    void ClearValueChange();
    // Ignored when go already has one; sets the down (up) callback of its PointerEventListener
    // to luafunc(go).
    void AddPointerDown(GameObject* go, ScriptFunction luafunc);
    void AddPointerUp(GameObject* go, ScriptFunction luafunc);
    // The object's PointerEventListener, added when absent.
    PointerEventListener* Get(GameObject* go);
    PointerEventListener* Get(Component* c);
    // Sets the object's DragBehaviour (added when absent): obj and the function; an earlier
    // function is replaced.
    void AddDrag(GameObject* obj, ScriptFunction luafunc);
    // ... and places obj under the pointer on the canvas of the scene object named `panel`.
    void AddDrag(GameObject* obj, ScriptFunction luafunc, const std::string& panel);
    void AddBeginDrag(GameObject* obj, ScriptFunction luafunc);
    // ... and lets a drag inside a grid go to `scroll` (the flag is not used).
    void AddBeginDrag(GameObject* obj, ScriptFunction luafunc, bool isTrue, ScrollRect* scroll);
    void AddEndDrag(GameObject* obj, ScriptFunction luafunc);
    // Adds a new DropBehaviour calling luafunc(obj, event) on every drop.
    void AddDrop(GameObject* obj, ScriptFunction luafunc);

private:
    void Bind(const std::string& name, const Slot& slot) { buttons[name] = slot; }
    void AddPointer(std::map<int, ObjectFunction>& table, GameObject* go, ScriptFunction luafunc,
                    bool down);
};

}  // namespace reef
