#pragma once
// Script exposure of the script host:
//   LuaManager (instance methods): InitStart(), IsLuaBundle(name), ReloadAll(), ReloadAllCor(),
//     AddSearchPath(dir), DoFile(name), CallFunction(name) / CallFunction(name, {args}) ->
//     {results} or nil (a plain table; one with a metatable is a typed argument) /
//     CallFunction(name, a1) / (name, a1, a2, a3) / (name, a1, a2, a3, a4),
//     GetFunction(name), GetLuaFunction(name, logMiss), NewTable(narr, nrec),
//     LuaGC(), Close(). Close and ReloadAll called from a script take effect at the
//     MainThreadDispatcher's next pass, not under the running script.
//   LuaHelper.GetLuaManager(), GetResourceManager(), GetNetManager(), GetSoundManager(),
//     GetGameManager(), GetPoolManager() -> the manager or nil; OnCallLuaFunc(bytes, fn),
//     OnJsonCallFunc(text, fn).
// Util's script calls (Util.CallMethod, ...) are bound with Util (util/lua_util.h).
#include "lua/lua_api.h"

namespace reef::lua {

void BindScriptHost(lua_State* L);
// Adds BindScriptHost to lua::Bindings as "script_host".
void RegisterScriptHostBindings();

}  // namespace reef::lua
