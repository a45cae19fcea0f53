// The gui room's one registration and its reset.
#pragma once

namespace reef {

// Nothing to register. Idempotent.
void RegisterEngineGui();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineGui();

}  // namespace reef
