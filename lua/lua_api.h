#pragma once
// The Lua C API of the engine this build uses (LuaJIT or PUC Lua 5.1; both speak the 5.1 API).
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
