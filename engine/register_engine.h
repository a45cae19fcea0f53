// The engine layer's one registration and its reset.
#pragma once

namespace reef {

// Registers the engine's UI components with the component registry. Idempotent.
void RegisterEngine();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetEngine();

}  // namespace reef
