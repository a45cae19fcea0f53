#pragma once
// Script exposure of the diagnostics helpers in Util:
//   Util.AddGMEasterEgg(go): adds GMEasterEgg (log/gm_easter_egg.h) to the scene object.
#include "binding/lua_api.h"

namespace reef {

void BindDiagnostics(lua_State* L);
// Adds BindDiagnostics to lua::Bindings as "util_diagnostics" (after the Util library).
void RegisterDiagnosticsBindings();

}  // namespace reef
