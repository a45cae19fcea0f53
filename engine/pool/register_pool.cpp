/*
 * Adds the pool's script bindings, and resets pool state by clearing the world before the pool
 * map.
 */
#include "engine/pool/register_pool.h"

#include "engine/core/world.h"
#include "engine/pool/lua_pool.h"
#include "engine/pool/template_pool.h"

namespace reef {

void RegisterEnginePool() {
    lua::RegisterPoolBindings();
}

void ResetEnginePool() {
    World::Get().Clear();
    TemplatePools::Reset();
}

}  // namespace reef
