// The core room's one registration and its reset.
#pragma once

namespace reef {

// Puts the kernel's process-wide state back: the world emptied, quit request cleared. Idempotent.
void RegisterEngineCore();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineCore();

}  // namespace reef
