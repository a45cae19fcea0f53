#pragma once

namespace reef {

// Registers the script host: the components "LuaManager" and "LuaLooper", the factory of the
// manager "LuaManager" for the start-up command, and the host's script module
// (script/lua_script_host.h). Util's script calls are registered with Util
// (util/register_util.h). Safe to call again.
void RegisterScriptHost();

// The script layer's one registration: the script host and the variable binder. Safe to call
// again.
void RegisterScript();
void ResetScript();

}  // namespace reef
