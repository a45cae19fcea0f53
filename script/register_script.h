#pragma once

namespace reef {

// Registers the script host: the components "LuaManager" and "LuaLooper", the factory of the
// manager "LuaManager" for the start-up command, and the script modules of the host
// (script/lua_script_host.h) and of Util (script/lua_util.h), where its script calls are.
// Safe to call again.
void RegisterScriptHost();

// The script layer's one registration: the script host, the script components and the Util
// bindings. Safe to call again.
void RegisterScript();
void ResetScript();

}  // namespace reef
