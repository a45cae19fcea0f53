#pragma once
// Script exposure of the engine's physics:
//   Collider2D (isTrigger, offset, attachedRigidbody, OverlapPoint), BoxCollider2D (size),
//   Rigidbody2D (bodyType, gravityScale, velocity, simulated, isKinematic) + RigidbodyType2D,
//   RaycastHit2D (collider, transform, point, normal, distance, fraction),
//   Physics2D.OverlapPoint(point[, mask]), Physics2D.Raycast(origin, direction[, distance[,
//   mask]]) -> RaycastHit2D (collider nil on a miss), IgnoreLayerCollision,
//   GetIgnoreLayerCollision, Simulate, SyncTransforms, gravity, queriesHitTriggers,
//   queriesStartInColliders, autoSimulation, and the masks DefaultRaycastLayers, AllLayers,
//   IgnoreRaycastLayer;
//   Ray (New(origin, direction), origin, direction, GetPoint), BoxCollider (center, size,
//   isTrigger), RaycastHit (collider, transform, point, normal, distance),
//   Physics.Raycast(ray[, maxDistance[, mask]]) -> hit?, RaycastHit (nil on a miss),
//   Physics.DefaultRaycastLayers. (Camera:ScreenPointToRay and ViewportPointToRay are bound
//   with the camera, in the render room.)
// Hit records hold their collider weakly: it reads as nil once destroyed.
#include "engine/core/object.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "lua/lua_api.h"

namespace reef::lua {

// What scripts hold of a hit (RaycastHit2D, RaycastHit): the collider weakly, the rest by value.
struct ScriptHit2D {
    Ref<Collider2D> collider;
    Vector2 point, normal;
    float distance = 0, fraction = 0;
    explicit ScriptHit2D(const RaycastHit2D& h)
        : collider(h.collider),
          point(h.point),
          normal(h.normal),
          distance(h.distance),
          fraction(h.fraction) {}
};
struct ScriptHit3D {
    Ref<BoxCollider> collider;
    Vector3 point, normal;
    float distance = 0;
    explicit ScriptHit3D(const RaycastHit& h)
        : collider(h.collider), point(h.point), normal(h.normal), distance(h.distance) {}
};

void BindPhysics(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindPhysics to lua::Bindings as "physics".
void RegisterPhysicsBindings();

}  // namespace reef
