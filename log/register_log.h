// The log layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the LOG binding. Idempotent.
void RegisterLog();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetLog();

}  // namespace reef
