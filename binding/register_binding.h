// The binding layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the engine's UI classes with the script bindings. Idempotent.
void RegisterBinding();
// Empties the list of bindings (tests).
void ResetBinding();

}  // namespace reef
