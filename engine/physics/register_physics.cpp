/*
 * Joins the room's component and script registration, and its reset, into single calls.
 */
#include "engine/physics/register_physics.h"

#include "engine/core/world.h"
#include "engine/physics/lua_physics.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/physics/physics_registry.h"

namespace reef {

void RegisterEnginePhysics() {
    RegisterPhysicsComponents();
    RegisterPhysicsBindings();
}

void ResetEnginePhysics() {
    // Goes first, while the physics state that disabled components reach still exists.
    World::Get().Clear();
    Physics2D::Reset();
    Physics::Reset();
}

}  // namespace reef
