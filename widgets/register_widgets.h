#pragma once

namespace reef {

// Registers the user-interface components and their bindings. Safe to call again.
void RegisterWidgets();
// Restores the components' shared state: the grey material pool, the screen ratios (tests).
void ResetWidgets();

}  // namespace reef
