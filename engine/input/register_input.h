// The input room's one registration and its reset.
#pragma once

namespace reef {

// Registers input's script exposure. Idempotent.
void RegisterEngineInput();
// Puts the room's process-wide state back as it was before any use (tests).
void ResetEngineInput();

}  // namespace reef
