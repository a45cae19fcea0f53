/*
 * Hands registration on to the Lua prefs bindings; the reset does nothing.
 */
#include "engine/io/register_io.h"

#include "engine/io/lua_prefs.h"

namespace reef {

void RegisterEngineIo() {
    lua::RegisterPrefsBindings();
}

void ResetEngineIo() {}

}  // namespace reef
