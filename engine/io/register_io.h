// The io room's one registration and its reset.
#pragma once

namespace reef {

// Nothing to register. Idempotent.
void RegisterEngineIo();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineIo();

}  // namespace reef
