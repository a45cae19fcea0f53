#pragma once
// Script exposure of the controls: Selectable, Button, Toggle, ToggleGroup, Slider
// (+ Slider.Direction), InputField, ScrollRect (+ ScrollRect.MovementType). Their events read as
// the event objects of engine/ui/lua_ui.h (UiEvent, UiEventBool, ...). Settable values with
// events follow the engine: slider.value, toggle.isOn and input.text fire onValueChanged when
// set (SetValueWithoutNotify / SetIsOnWithoutNotify / SetTextWithoutNotify do not). Authored
// fields that have no hand-written property are bound through their field descriptions
// (component_fields.h).
#include "lua/lua_api.h"

namespace reef::lua {

// Binds the classes above.
void BindControls(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindControls to lua::Bindings as "controls".
void RegisterControlsBindings();

}  // namespace reef
