#pragma once
// Script exposure of the engine's scene objects (Object, GameObject, Component, Transform) and
// of the running application.
#include "binding/lua_api.h"

namespace reef::lua {

// Registers the classes (and Application, see BindApplication); call once per state before
// binding classes that derive from them.
void BindEngine(lua_State* L);

// Application (quit request, platform, folders, reachability, language, frame pacing, version)
// and the enumerations RuntimePlatform, NetworkReachability and SystemLanguage.
void BindApplication(lua_State* L);

}  // namespace reef::lua
