#pragma once
// Script exposure of the preference store: PlayerPrefs.GetInt(key[, default]), SetInt,
// GetFloat, SetFloat, GetString, SetString, HasKey, DeleteKey, DeleteAll, Save.
#include "lua/lua_api.h"

namespace reef::lua {

void BindPrefs(lua_State* L);
// Adds BindPrefs to lua::Bindings as "prefs".
void RegisterPrefsBindings();

}  // namespace reef::lua
