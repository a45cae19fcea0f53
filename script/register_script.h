#pragma once
#include "binding/lua_api.h"

namespace reef {

// Registers the script host: the components "LuaManager" and "LuaLooper", the factory of the
// manager "LuaManager" for the start-up command, and the script exposure below in
// lua::Bindings. Safe to call again.
void RegisterScriptHost();

// The script layer's one registration: the script host, the script components and the Util
// bindings. Safe to call again.
void RegisterScript();
void ResetScript();

namespace lua {
// Script exposure of the script host (script/lua_script_host.cpp):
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
//   Util.CallMethod(module, func[, a1[, a2[, a3[, a4]]]]), Util.GetFunction(name[, logMiss]),
//     Util.GetLuaFuncion(module, func), Util.CallLuaMethod(module, func[, logMiss]), added to
//     the global table Util that other modules fill too.
void BindScriptHost(lua_State* L);
}  // namespace lua

}  // namespace reef
