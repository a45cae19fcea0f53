#pragma once

namespace reef {

// The class mechanism registers nothing of its own: the layers above add their script modules
// to lua::Bindings. Idempotent.
void RegisterLua();
// Empties the list of bindings (tests).
void ResetLua();

}  // namespace reef
