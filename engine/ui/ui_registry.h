#pragma once

namespace reef {

// Registers every user-interface component type with its authored fields in ComponentRegistry,
// so that templates can build user-interface trees. Safe to call more than once.
//
// Fields whose setter has side effects are registered by their stored member: "isOn" (Toggle),
// "value" (Slider) and "text" (InputField) write the value without sending onValueChanged, as
// loading a template should; scripts that want the event call set_isOn / set_value / set_text.
void RegisterUiComponents();

}  // namespace reef
