// The update layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the update layer's bindings. Idempotent.
void RegisterUpdate();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetUpdate();

}  // namespace reef
