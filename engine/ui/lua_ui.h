#pragma once
// Script exposure of the engine's user-interface toolkit:
//   RectTransform (+ RectTransform.Axis / .Edge), RectTransformUtility, Rect, Canvas
//   (+ RenderMode), CanvasScaler, CanvasGroup, GraphicRaycaster, Mask, RectMask2D, Graphic,
//   Image, RawImage, Text, the layout groups and ContentSizeFitter, EventSystem
//   (EventSystem.current), BaseEventData, PointerEventData (+ PointerEventData.InputButton),
//   RaycastResult. The controls are bound by their room (engine/controls/lua_controls.h).
//
// Control events (btn.onClick, toggle.onValueChanged, slider.onValueChanged,
// input.onValueChanged / onEndEdit, scroll.onValueChanged) read as event objects of the
// classes UiEvent, UiEventBool, UiEventFloat, UiEventString and UiEventVector2:
//   ev:AddListener(fn) -> id     fn gets the event's arguments (none for onClick)
//   ev:RemoveListener(id) -> bool, ev:RemoveAllListeners(), ev:Invoke(...), ev.listenerCount
// A listener holds its function as a ScriptFunction, released when the listener is removed or
// the control is destroyed. An event object of a destroyed control raises a Lua error.
//
// Pointer events reach scripts as copies: changing one (Use) does not change the event being
// routed.
//
// Authored fields of the registered UI components that have no hand-written property are
// bound through their field descriptions (component_fields.h).
#include "lua/lua_api.h"

namespace reef::lua {

// Binds the classes above.
void BindUi(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindUi to lua::Bindings as "ui".
void RegisterUiBindings();

}  // namespace reef
