/*
 * Exposes template pools to Lua. RegisterPoolBindings files BindPool under a name, and BindPool
 * describes both classes to the state it is given.
 */
#include "engine/pool/lua_pool.h"

#include <string>

#include "engine/pool/template_pool.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindPool(lua_State* L) {
    using P = TemplatePool;
    // Spawn takes two lambdas so scripts can call it with or without a name. The two counts are
    // given getters only.
    Class<P>(L, "TemplatePool")
        .Property("name", &P::name)
        .Property("holder", &P::holder)
        .Method(
            "Spawn", [](P& p) { return p.Spawn(); },
            [](P& p, const std::string& name) { return p.Spawn(name); })
        .Method("Despawn", &P::Despawn)
        .Method("DespawnAll", &P::DespawnAll)
        .Method("IsSpawned", &P::IsSpawned)
        .Property("spawnedCount", [](const P& p) { return p.spawnedCount(); })
        .Property("despawnedCount", [](const P& p) { return p.despawnedCount(); });
    // Scripts obtain a pool by name through the static Get.
    Class<TemplatePools>(L, "TemplatePools")
        .Static("Get", [](const std::string& name) { return TemplatePools::Get(name); })
        .StaticProperty("count", &TemplatePools::count);
}

void RegisterPoolBindings() {
    Bindings::Add("pool", &BindPool);
}

}  // namespace reef::lua
