// The render room's one registration and its reset.
#pragma once

namespace reef {

// Registers the render components and their script exposure (render, animator, video). Idempotent.
void RegisterEngineRender();
// Puts the room's process-wide state back as it was before any use (tests). Rooms whose
// components' destroy steps reach their state empty the world first.
void ResetEngineRender();

}  // namespace reef
