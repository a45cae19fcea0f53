// The controls room's one registration and its reset.
#pragma once

namespace reef {

// Registers the control components and their script exposure. Idempotent.
void RegisterEngineControls();
// Puts the room's process-wide state back as it was before any use (tests): the world is
// emptied first, as the controls' destroy steps reach their groups and selections.
void ResetEngineControls();

}  // namespace reef
