/*
 * Leaves registration empty and hands resetting to the bindings list.
 */
#include "lua/register_lua.h"

#include "lua/bindings.h"

namespace reef {

void RegisterLua() {}

void ResetLua() {
    lua::Bindings::Clear();
}

}  // namespace reef
