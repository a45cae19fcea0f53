// The binding layer's one registration and its reset.
#pragma once

namespace reef {

// Nothing to register: the rooms above list their own modules. Idempotent.
void RegisterBinding();
// Empties the list of bindings (tests).
void ResetBinding();

}  // namespace reef
