// The physics room's one registration and its reset.
#pragma once

namespace reef {

// Registers the physics components and their script exposure. Idempotent.
void RegisterEnginePhysics();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEnginePhysics();

}  // namespace reef
