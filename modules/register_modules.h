// The modules layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the modules layer's bindings. Idempotent.
void RegisterModules();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetModules();

}  // namespace reef
