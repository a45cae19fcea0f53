#pragma once
// Script exposure of the running application.
#include "lua/lua_api.h"

namespace reef::lua {

// Application (quit request, platform, folders, reachability, language, frame pacing, version),
// Screen and Time, and the enumerations RuntimePlatform, NetworkReachability, SystemLanguage
// and ScreenOrientation.
void BindApplication(lua_State* L);
// Adds BindApplication to lua::Bindings as "application".
void RegisterApplicationBindings();

}  // namespace reef::lua
