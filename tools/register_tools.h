// The tools layer's registration and its reset.
#pragma once

namespace reef {

// The development tools register no components, managers or bindings; here for the layer
// table's uniformity. Idempotent.
void RegisterTools();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetTools();

}  // namespace reef
