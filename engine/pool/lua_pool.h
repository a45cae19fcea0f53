#pragma once
// Script exposure of the pools: TemplatePool (name, holder, Spawn([templateName]),
// Despawn(copy), DespawnAll(), IsSpawned(copy), spawnedCount, despawnedCount) and
// TemplatePools (Get(name), count).
#include "lua/lua_api.h"

namespace reef::lua {

void BindPool(lua_State* L);
// Adds BindPool to lua::Bindings as "pool".
void RegisterPoolBindings();

}  // namespace reef::lua
