// The binding layer's one registration and its reset.
#pragma once

namespace reef {

// The kernel's script modules ("engine", "application"). Idempotent.
void RegisterBinding();
// Nothing to reset: the list of bindings is emptied by ResetLua() (lua/register_lua.h).
void ResetBinding();

}  // namespace reef
