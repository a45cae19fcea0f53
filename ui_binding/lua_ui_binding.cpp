/*
 * Exposes the UI helpers to Lua as four classes: two sets of static calls and two components with
 * fields. BindUiBinding fills one state by running the four binders in turn, and
 * RegisterUiBindingBindings only lists it for later use. Where a helper takes trailing arguments
 * that scripts often have no use for, a lambda beside it supplies a default value. Calls that
 * accept a component in place of its object go through ObjectOf.
 */
#include "ui_binding/lua_ui_binding.h"

#include <memory>
#include <string>

#include "binding/component_fields.h"
#include "engine/animation/tween.h"
#include "engine/base/error.h"
#include "engine/controls/ui_input_field.h"
#include "engine/controls/ui_selectable.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_pointer_event.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/convert.h"
#include "ui_binding/my_drag.h"
#include "ui_binding/ui_event_listener.h"
#include "ui_binding/ui_events.h"
#include "ui_binding/ui_utility.h"

namespace reef::lua {

namespace {

// Null stays null, so a missing component is handled by the same null check as a missing object.
GameObject* ObjectOf(Component* c) {
    return c ? c->gameObject() : nullptr;
}

// Returns the first component that type.IsInstance accepts, and adds one only when there is none.
// The search goes by instance but the adding goes by registered name, so a type unknown to
// ComponentRegistry can still be found on an object that has it, while asking for it on an object
// that lacks it throws.
Component* GetOrAddComponent(GameObject* go, const Type& type) {
    // Must come before the search, which dereferences go. It also covers the component overload,
    // where a null component arrives here as a null object.
    if (!go) throw Error("UIUtility.GetOrAddComponent: no object");
    for (Component* c : go->GetComponents<Component>())
        if (type.IsInstance(c)) return c;
    const ComponentType* t = ComponentRegistry::Find(type.info->name);
    // Thrown before anything is added, so a failed request leaves the object as it was.
    if (!t) throw Error(type.info->name + " is not a component type that can be added");
    return t->Add(*go);
}

// The short forms pass {} for the last parameter. AddClick and AddChildClick take the script
// function as a string, while the ones ending in Event take the function itself. Entries given as
// a bare &U::Name need that name to have one overload in UIUtility; a second one makes the address
// ambiguous and calls for a cast or a lambda here.
void BindUIUtility(lua_State* L) {
    using U = UIUtility;
    Class<U>(L, "UIUtility")
        .Static("AddClick", &U::AddClick,
                [](GameObject* go, const std::string& fn) { U::AddClick(go, fn, {}); })
        .Static("AddChildClick", &U::AddChildClick,
                [](GameObject* p, const std::string& child, const std::string& fn) {
                    U::AddChildClick(p, child, fn, {});
                })
        .Static("AddClickEvent", &U::AddClickEvent,
                [](GameObject* go, ScriptFunction fn) { U::AddClickEvent(go, std::move(fn), {}); })
        .Static("AddChildClickEvent", &U::AddChildClickEvent,
                [](GameObject* p, const std::string& name, ScriptFunction fn) {
                    // fn is this lambda's own copy, so moving it on is fine; the two strings are
                    // only passed by reference.
                    U::AddChildClickEvent(p, name, std::move(fn), {});
                })
        .Static("AddInputChangeEvent", &U::AddInputChangeEvent,
                [](GameObject* go, ScriptFunction fn) {
                    U::AddInputChangeEvent(go, std::move(fn), {});
                })
        .Static("AddChildInputChangeEvent", &U::AddChildInputChangeEvent)
        .Static("AddInputValueChange", &U::AddInputValueChange)
        .Static("AddSliderEvent", &U::AddSliderEvent)
        .Static("AddScrollValueChange", &U::AddScrollValueChange)
        .Static("AddToggleEvent", &U::AddToggleEvent)
        .Static("RemoveClick", &U::RemoveClick)
        .Static("FindSceneObject", &U::FindSceneObject)
        .Static("FindText", &U::FindText)
        .Static("FindImage", &U::FindImage)
        .Static("FindButton", &U::FindButton)
        .Static("FindInput", &U::FindInput)
        .Static("GetOrAddComponent", &GetOrAddComponent,
                [](Component* c, const Type& type) { return GetOrAddComponent(ObjectOf(c), type); })
        .Static("SetWorldOffset", &U::SetWorldOffset)
        .Static("SetRelativeOffset", &U::SetRelativeOffset)
        .Static("SetRelativeLocalOffset", &U::SetRelativeLocalOffset)
        .Static("SetLocalPositionOffset", &U::SetLocalPositionOffset)
        .Static("DoMoveAnchorPos", &U::DoMoveAnchorPos)
        .Static("ScaleParticles", &U::ScaleParticles)
        .Static("ScaleParticlesWithSize", &U::ScaleParticlesWithSize);
}

// Nothing but static calls, so scripts use UIEvent without an instance. The functions are bound
// directly, which makes their C++ parameter lists the script interface: changing one changes what
// scripts must pass.
void BindUIEvent(lua_State* L) {
    using E = UIEvent;
    Class<E>(L, "UIEvent")
        .Static("AddToggleValueChange", &E::AddToggleValueChange)
        .Static("AddSliderOnValueChange", &E::AddSliderOnValueChange)
        .Static("AddInputOnValueChange", &E::AddInputOnValueChange)
        .Static("SetVerticalSpacing", &E::SetVerticalSpacing)
        .Static("SetHorizontalSpacing", &E::SetHorizontalSpacing)
        .Static("SetScrollVerticalPosition", &E::SetScrollVerticalPosition)
        .Static("SetScrollHorizontalPosition", &E::SetScrollHorizontalPosition);
}

// Get is offered for an object or for a component on it, and both forms end in E::Get. The
// callbacks are bound as plain fields, unlike the PointerEventListener ones, which need a
// conversion on reading and writing.
void BindListener(lua_State* L) {
    using E = UiEventListener;
    Class<E>(L, "UiEventListener")
        .Base<Component>()
        .Static("Get", &E::Get, [](Component* c) { return E::Get(ObjectOf(c)); })
        .Field("onCreated", &E::onCreated)
        .Field("onStarted", &E::onStarted)
        .Field("onFrame", &E::onFrame)
        .Field("onRemoved", &E::onRemoved)
        .Field("onRectSizeChanged", &E::onRectSizeChanged)
        .Field("onBeforeParentChanged", &E::onBeforeParentChanged)
        .Field("onParentChanged", &E::onParentChanged)
        .Field("onAnimationApplied", &E::onAnimationApplied)
        .Field("onGroupChanged", &E::onGroupChanged)
        .Field("onCanvasChanged", &E::onCanvasChanged);
}

// The state constants have a getter only, so they are there to compare with fingerTouchState. That
// field is live: while it holds state_add, further drag steps are ignored until the pointer goes
// up. Assigning func and calling setFunc both replace the same single function.
void BindMyDrag(lua_State* L) {
    using D = MyDrag;
    Class<D>(L, "MyDrag")
        .Base<Component>()
        .Field("fingerBeginX", &D::fingerBeginX)
        .Field("fingerBeginY", &D::fingerBeginY)
        .Field("fingerCurrentX", &D::fingerCurrentX)
        .Field("fingerCurrentY", &D::fingerCurrentY)
        .Field("fingerSegmentX", &D::fingerSegmentX)
        .Field("fingerSegmentY", &D::fingerSegmentY)
        .Field("fingerTouchState", &D::fingerTouchState)
        .Field("func", &D::func)
        .Method("setFunc", &D::setFunc)
        .StaticProperty("state_null", [] { return D::state_null; })
        .StaticProperty("state_touch", [] { return D::state_touch; })
        .StaticProperty("state_add", [] { return D::state_add; });
    // Uses the same type and name as the chain above; the two must stay in step.
    BindRegisteredFields(L, Class<D>(L, "MyDrag"));
}

}  // namespace

// A new binder in this file has no effect until it is called from here.
void BindUiBinding(lua_State* L) {
    BindUIUtility(L);
    BindUIEvent(L);
    BindListener(L);
    BindMyDrag(L);
}

// Only lists the binder under its name; no class exists in any state until BindUiBinding is run on
// it.
void RegisterUiBindingBindings() {
    Bindings::Add("ui_binding", &BindUiBinding);
}

}  // namespace reef::lua
