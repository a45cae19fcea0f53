// The base room's one registration and its reset.
#pragma once

namespace reef {

// Nothing to register: the room holds value types and helpers only. Idempotent.
void RegisterEngineBase();
// Nothing to put back: the room keeps no process-wide state.
void ResetEngineBase();

}  // namespace reef
