/*
 * Fills a Lua state with the classes through which scripts attach clicks, drags, drops and pointer
 * callbacks, and build objects from templates. Registration only puts BindScriptComponents on the
 * bindings list; the classes come into being when it is run with a state. Many LuaBehaviour
 * operations are offered in two forms, one taking a GameObject and one taking a Component, and the
 * second is reduced to the first through OwnerOf. Listener callbacks take a longer way, through
 * GetCallback and SetCallback, because they are stored as delegates and not as plain script
 * functions.
 */
#include "ui_binding/lua_script_components.h"

#include <optional>
#include <string>
#include <utility>

#include "binding/component_fields.h"
#include "engine/assets/templates.h"
#include "engine/controls/ui_scroll_rect.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_pointer_event.h"
#include "engine/ui/ui_rect_transform.h"  // ui_scroll_rect.h uses it inline
#include "lua/bindings.h"
#include "lua/class.h"
#include "ui_binding/drag_behaviour.h"
#include "ui_binding/drop_behaviour.h"
#include "ui_binding/pointer_event_listener.h"
#include "ui_binding/script_behaviour.h"

namespace reef::lua {

namespace {

// A null component becomes a null object, so the operation itself receives the null and decides
// what to do with it.
GameObject* OwnerOf(Component* c) {
    return c ? c->gameObject() : nullptr;
}

// The binding operations take the control's object, or any component of it.
using BindOp = void (LuaBehaviour::*)(GameObject*, ScriptFunction);
// The operation is a template argument, so each instance is an ordinary function whose address
// Method can take: OnObject<&B::AddClick> called with (b, go, fn) runs b.AddClick(go, fn).
template <BindOp Op>
void OnObject(LuaBehaviour& b, GameObject* go, ScriptFunction fn) {
    (b.*Op)(go, std::move(fn));
}
// Differs from OnObject only in its second parameter, which is what lets a script pass either kind
// of value under one method name.
template <BindOp Op>
void OnComponent(LuaBehaviour& b, Component* c, ScriptFunction fn) {
    (b.*Op)(OwnerOf(c), std::move(fn));
}

// PointerEventListener callbacks as script functions: reading one gives back the function a
// script set (nil for none or for a host callback); assigning nil clears it.
using Delegate = PointerEventListener::VoidDelegate PointerEventListener::*;
template <Delegate M>
std::optional<ScriptFunction> GetCallback(PointerEventListener& l) {
    // target() gives a pointer only when the delegate holds exactly a ScriptCallback. SetCallback
    // must therefore keep wrapping functions in that type, or reading the property back would
    // return nil.
    if (auto* s = (l.*M).template target<PointerEventListener::ScriptCallback>()) return s->fn;
    return std::nullopt;
}
template <Delegate M>
void SetCallback(PointerEventListener& l, ScriptFunction fn) {
    // An empty function is stored as a null delegate and not wrapped, because a delegate holding
    // an empty ScriptCallback would still test as set.
    if (fn)
        l.*M = PointerEventListener::ScriptCallback{std::move(fn)};
    else
        l.*M = nullptr;
}

// Overloads under one name are told apart by their parameter types, so a new form must differ from
// its neighbours in the arguments a script passes.
void BindLuaBehaviour(lua_State* L) {
    using B = LuaBehaviour;
    using Drag2 = void (B::*)(GameObject*, ScriptFunction);
    // AddDrag and AddBeginDrag also have longer forms. The typed constants pick the one taking
    // just an object and a function, which is the shape OnObject and OnComponent forward.
    constexpr Drag2 kAddDrag = &B::AddDrag;
    constexpr Drag2 kAddBeginDrag = &B::AddBeginDrag;
    Class<B>(L, "LuaBehaviour")
        .Base<Component>()
        .Method("OnClick", &B::OnClick)
        .Method("OnClickEvent", &B::OnClickEvent)
        .Method("OnTweenAnimCall", &B::OnTweenAnimCall)
        .Method("AddClick", &OnObject<&B::AddClick>, &OnComponent<&B::AddClick>)
        .Method("RemoveClick", &B::RemoveClick,
                [](B& b, Component* c) { b.RemoveClick(OwnerOf(c)); })
        .Method("ClearClick", &B::ClearClick)
        .Method("AddSliderListener", &OnObject<&B::AddSliderListener>,
                &OnComponent<&B::AddSliderListener>)
        .Method("AddToggleListener", &OnObject<&B::AddToggleListener>,
                &OnComponent<&B::AddToggleListener>)
        .Method("AddInputEndEditListener", &OnObject<&B::AddInputEndEditListener>,
                &OnComponent<&B::AddInputEndEditListener>)
        .Method("AddSliderChange", &OnObject<&B::AddSliderChange>,
                &OnComponent<&B::AddSliderChange>)
        .Method("AddValueChange", &OnObject<&B::AddValueChange>, &OnComponent<&B::AddValueChange>)
        .Method("ClearValueChange", &B::ClearValueChange)
        .Method("AddPointerDown", &OnObject<&B::AddPointerDown>, &OnComponent<&B::AddPointerDown>)
        .Method("AddPointerUp", &OnObject<&B::AddPointerUp>, &OnComponent<&B::AddPointerUp>)
        .Method(
            "Get", [](B& b, GameObject* go) { return b.Get(go); },
            [](B& b, Component* c) { return b.Get(c); })
        .Method(
            "AddDrag", &OnObject<kAddDrag>,
            [](B& b, GameObject* obj, ScriptFunction fn, const std::string& panel) {
                // The form with a panel name needs its own lambda, since OnObject has no place for
                // a third argument.
                b.AddDrag(obj, std::move(fn), panel);
            },
            &OnComponent<kAddDrag>)
        .Method(
            "AddBeginDrag", &OnObject<kAddBeginDrag>,
            [](B& b, GameObject* obj, ScriptFunction fn, bool isTrue, ScrollRect* scroll) {
                b.AddBeginDrag(obj, std::move(fn), isTrue, scroll);
            },
            // The scroll view given by its object.
            [](B& b, GameObject* obj, ScriptFunction fn, bool isTrue, GameObject* scroll) {
                // No object, or an object without a ScrollRect, ends up as a null scroll view and
                // is passed on as such; the drag function is still added.
                b.AddBeginDrag(obj, std::move(fn), isTrue,
                               scroll ? scroll->GetComponent<ScrollRect>() : nullptr);
            },
            &OnComponent<kAddBeginDrag>)
        .Method("AddEndDrag", &OnObject<&B::AddEndDrag>, &OnComponent<&B::AddEndDrag>)
        .Method("AddDrop", &OnObject<&B::AddDrop>, &OnComponent<&B::AddDrop>);
    // Opens the class a second time under the same type and name, so a rename has to be made in
    // both places.
    BindRegisteredFields(L, Class<B>(L, "LuaBehaviour"));
}

// These fields are the component's live state, not settings alone. mask and checkMask are
// rewritten by DragBehaviour while a drag runs: with mask true and checkMask 1, for example, the
// next step goes to the scroll view and dragFunc is not called.
void BindDragAndDrop(lua_State* L) {
    using D = DragBehaviour;
    Class<D>(L, "DragBehaviour")
        .Base<Component>()
        .Field("dragFunc", &D::dragFunc)
        .Field("beginDragFunc", &D::beginDragFunc)
        .Field("endDragFunc", &D::endDragFunc)
        .Field("obj", &D::obj)
        .Field("canvas", &D::canvas)
        .Field("needPanDing", &D::needPanDing)
        .Field("mask", &D::mask)
        .Field("checkMask", &D::checkMask)
        .Field("scroll", &D::scroll);

    // Both fields are needed for a useful drop: without dropFunc the drop is ignored, and obj is
    // what the function receives as its first argument.
    Class<DropBehaviour>(L, "DropBehaviour")
        .Base<Component>()
        .Field("dropFunc", &DropBehaviour::dropFunc)
        .Field("obj", &DropBehaviour::obj);

    using P = PointerEventListener;
    // Get may change the object: P::Get adds a listener when there is none. Each callback is a
    // property and not a field, so that a script sees a function or nil instead of the delegate
    // type.
    Class<P>(L, "PointerEventListener")
        .Base<Component>()
        .Static(
            "Get", [](GameObject* go) { return P::Get(go); },
            [](Component* c) { return P::Get(OwnerOf(c)); })
        .Property("onClick", &GetCallback<&P::onClick>, &SetCallback<&P::onClick>)
        .Property("onDown", &GetCallback<&P::onDown>, &SetCallback<&P::onDown>)
        .Property("onEnter", &GetCallback<&P::onEnter>, &SetCallback<&P::onEnter>)
        .Property("onExit", &GetCallback<&P::onExit>, &SetCallback<&P::onExit>)
        .Property("onUp", &GetCallback<&P::onUp>, &SetCallback<&P::onUp>)
        .Property("onSelect", &GetCallback<&P::onSelect>, &SetCallback<&P::onSelect>)
        .Property("onUpdateSelect", &GetCallback<&P::onUpdateSelect>,
                  &SetCallback<&P::onUpdateSelect>);
}

// ---- Resources: screens are built from the templates folder ----

void BindResources(lua_State* L) {
    Class<Resources>(L, "Resources")
        .Static("Instantiate", [](const std::string& path, GameObject* parent) {
            // The lambda fixes the call that scripts see to a path and a parent.
            return Resources::Instantiate(path, parent);
        });
}

}  // namespace

// Works on the state it is given and keeps nothing itself, so each Lua state needs its own call.
void BindScriptComponents(lua_State* L) {
    BindLuaBehaviour(L);
    BindDragAndDrop(L);
    BindResources(L);
}

// Needs no Lua state: only the function's address and its name are handed over.
void RegisterScriptComponentsBindings() {
    Bindings::Add("script_components", &BindScriptComponents);
}

}  // namespace reef::lua
