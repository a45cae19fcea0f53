#pragma once

namespace reef {

// Registers the control component types (Button, Toggle, ToggleGroup, Slider, InputField,
// ScrollRect, ListView, ListViewItem, ListViewInputHandler) with their authored fields in
// ComponentRegistry. Safe to call more than once.
//
// Fields whose setter has side effects are registered by their stored member: "isOn" (Toggle),
// "value" (Slider) and "text" (InputField) write the value without sending onValueChanged, as
// loading a template should; scripts that want the event call set_isOn / set_value / set_text.
void RegisterControlComponents();

}  // namespace reef
