// The assets room's one registration and its reset.
#pragma once

namespace reef {

// Registers the scene manager's script exposure. Idempotent.
void RegisterEngineAssets();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineAssets();

}  // namespace reef
