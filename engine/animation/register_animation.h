// The animation room's one registration and its reset.
#pragma once

namespace reef {

// Registers the animator component; tweens need nothing. Idempotent.
void RegisterEngineAnimation();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineAnimation();

}  // namespace reef
