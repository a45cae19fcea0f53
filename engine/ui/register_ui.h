// The ui room's one registration and its reset.
#pragma once

namespace reef {

// Registers the UI components and their script exposure. Idempotent.
void RegisterEngineUi();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineUi();

}  // namespace reef
