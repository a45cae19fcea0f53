#pragma once
// Script exposure of the version lists:
//   FileEntity: FileEntity.New(), every field readable and writable.
//   UpdateManager: UpdateManager.Instance, UpdateManager.allAssetsModule,
//   UpdateManager.ParseVersion(bytes, url); on the instance every field as a property
//   (remoteEntities, localEntities and update as tables by name of record copies; assigning a
//   table replaces the map) and every operation as a method.
#include "lua/lua_api.h"

namespace reef {

void BindUpdateManager(lua_State* L);
// Adds BindUpdateManager to lua::Bindings as "update_manager".
void RegisterUpdateManagerBindings();

}  // namespace reef
