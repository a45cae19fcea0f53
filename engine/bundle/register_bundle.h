// The bundle room's one registration and its reset.
#pragma once

namespace reef {

// Nothing to register: bundles are opened by the layers above. Idempotent.
void RegisterEngineBundle();
// Nothing to put back: the room keeps no process-wide state.
void ResetEngineBundle();

}  // namespace reef
