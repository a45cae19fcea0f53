// The core layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the AppConst binding. Idempotent.
void RegisterCore();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetCore();

}  // namespace reef
