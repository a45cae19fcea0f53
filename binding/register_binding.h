// The binding layer's one registration and its reset.
#pragma once

namespace reef {

// The kernel's script modules ("engine", "application"). Idempotent.
void RegisterBinding();
// Empties the list of bindings (tests).
void ResetBinding();

}  // namespace reef
