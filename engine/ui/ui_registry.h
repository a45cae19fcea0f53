#pragma once

namespace reef {

// Registers the user-interface component types of the layout core (rect transforms, canvases,
// graphics, layout groups, the event system) with their authored fields in ComponentRegistry,
// so that templates can build user-interface trees; the controls are registered by their room
// (engine/controls/controls_registry.h). Safe to call more than once.
void RegisterUiComponents();

}  // namespace reef
