/*
 * Puts the engine bindings on the list first, then the application ones.
 */
#include "binding/register_binding.h"

#include "binding/lua_application.h"
#include "binding/lua_engine.h"

namespace reef {

void RegisterBinding() {
    lua::RegisterEngineBindings();
    lua::RegisterApplicationBindings();
}

void ResetBinding() {}

}  // namespace reef
