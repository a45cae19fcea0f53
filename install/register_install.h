// The install layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the install layer's bindings and arms the stage hook of $REEF_KILL_AT. Idempotent.
void RegisterInstall();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetInstall();

}  // namespace reef
