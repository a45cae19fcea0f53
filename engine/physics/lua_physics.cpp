/*
 * Exposes the 2D and 3D physics classes, hit results and queries to Lua. RegisterPhysicsBindings
 * hands BindPhysics to the binding list under "physics", and BindPhysics then describes each class
 * for the lua_State it is given. Queries convert the engine's hit structs to ScriptHit2D or
 * ScriptHit3D before returning them, and those are the types bound as RaycastHit2D and RaycastHit.
 */
#include "engine/physics/lua_physics.h"

#include <optional>
#include <tuple>

#include "binding/component_fields.h"
#include "engine/base/ray.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/physics/physics_registry.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/runtime.h"

namespace reef::lua {

namespace {

using Hit2D = ScriptHit2D;
using Hit3D = ScriptHit3D;

// Shared by the three Raycast overloads below. The flag and the optional agree: a miss gives
// {false, nullopt}, a hit gives {true, Hit3D}. The 2D binding differs, returning a Hit2D directly
// whether or not something was hit.
std::tuple<bool, std::optional<Hit3D>> Cast3D(const Ray& ray, float maxDistance, int mask) {
    RaycastHit h = Physics::Raycast(ray, maxDistance, mask);
    if (!h) return {false, std::nullopt};
    return {true, Hit3D(h)};
}

}  // namespace

void BindPhysics(lua_State* L) {
    // Runs ahead of the BindRegisteredFields calls below; keep it first.
    RegisterPhysicsComponents();

    // Bound before BoxCollider2D, which names it as its base.
    Class<Collider2D>(L, "Collider2D")
        .Base<Component>()
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Property("attachedRigidbody", &Collider2D::attachedRigidbody)
        .Method("OverlapPoint", &Collider2D::OverlapPoint);
    BindRegisteredFields(L, Class<BoxCollider2D>(L, "BoxCollider2D").Base<Collider2D>());
    Class<Rigidbody2D>(L, "Rigidbody2D")
        .Base<Component>()
        .Field("velocity", &Rigidbody2D::velocity)
        .Property("isKinematic", &Rigidbody2D::isKinematic, &Rigidbody2D::set_isKinematic);
    // The base and the handwritten members were given just above, so this call names the class
    // again only to add its registered fields.
    BindRegisteredFields(L, Class<Rigidbody2D>(L, "Rigidbody2D"));
    Enum<RigidbodyType2D>(L, "RigidbodyType2D",
                          {{"Dynamic", RigidbodyType2D::Dynamic},
                           {"Kinematic", RigidbodyType2D::Kinematic},
                           {"Static", RigidbodyType2D::Static}});

    Class<Hit2D>(L, "RaycastHit2D")
        .Property("collider", [](const Hit2D& h) { return h.collider.get(); })
        .Property("transform",
                  [](const Hit2D& h) -> Transform* {
                      // A hit without a collider gives a null transform instead of dereferencing a
                      // null pointer.
                      return h.collider ? h.collider->transform() : nullptr;
                  })
        .Field("point", &Hit2D::point)
        .Field("normal", &Hit2D::normal)
        .Field("distance", &Hit2D::distance)
        .Field("fraction", &Hit2D::fraction);

    using P2 = Physics2D;
    // Lambdas spell out each argument count, because a function pointer carries no default
    // arguments. The shorter forms leave the omitted values to Physics2D itself, so its defaults
    // are not repeated here.
    Class<P2>(L, "Physics2D")
        .Static(
            "OverlapPoint", [](Vector2 p) { return P2::OverlapPoint(p); },
            [](Vector2 p, int mask) { return P2::OverlapPoint(p, mask); })
        .Static(
            "Raycast", [](Vector2 o, Vector2 d) { return Hit2D(P2::Raycast(o, d)); },
            [](Vector2 o, Vector2 d, float dist) { return Hit2D(P2::Raycast(o, d, dist)); },
            [](Vector2 o, Vector2 d, float dist, int mask) {
                return Hit2D(P2::Raycast(o, d, dist, mask));
            })
        .Static(
            "IgnoreLayerCollision", [](int a, int b) { P2::IgnoreLayerCollision(a, b); },
            [](int a, int b, bool ignore) { P2::IgnoreLayerCollision(a, b, ignore); })
        .Static("GetIgnoreLayerCollision", &P2::GetIgnoreLayerCollision)
        .Static("Simulate", &P2::Simulate)
        .Static("SyncTransforms", &P2::SyncTransforms)
        .StaticField("gravity", &P2::gravity)
        .StaticField("queriesHitTriggers", &P2::queriesHitTriggers)
        .StaticField("queriesStartInColliders", &P2::queriesStartInColliders)
        .StaticField("autoSimulation", &P2::autoSimulation)
        .Constant("DefaultRaycastLayers", P2::DefaultRaycastLayers)
        .Constant("AllLayers", P2::AllLayers)
        .Constant("IgnoreRaycastLayer", P2::IgnoreRaycastLayer);

    Class<Ray>(L, "Ray")
        .Static("New", Ctor<Ray>{}, Ctor<Ray, Vector3, Vector3>{})
        .Field("origin", &Ray::origin)
        .Field("direction", &Ray::direction)
        .Method("GetPoint", &Ray::GetPoint);
    // Based directly on Component, as no common 3D collider class is bound here, unlike Collider2D
    // on the 2D side.
    BindRegisteredFields(L, Class<BoxCollider>(L, "BoxCollider").Base<Component>());
    Class<Hit3D>(L, "RaycastHit")
        .Property("collider", [](const Hit3D& h) { return h.collider.get(); })
        .Property("transform",
                  [](const Hit3D& h) -> Transform* {
                      return h.collider ? h.collider->transform() : nullptr;
                  })
        .Field("point", &Hit3D::point)
        .Field("normal", &Hit3D::normal)
        .Field("distance", &Hit3D::distance);
    // Here the missing arguments are filled in by the binding: Raycast(ray) becomes Cast3D(ray,
    // INFINITY, DefaultRaycastLayers), and Raycast(ray, 5) replaces only the distance. A mask can
    // be given only together with a distance. Changing the default mask means editing both shorter
    // overloads.
    Class<Physics>(L, "Physics")
        .Static(
            "Raycast",
            [](const Ray& r) { return Cast3D(r, INFINITY, Physics::DefaultRaycastLayers); },
            [](const Ray& r, float d) { return Cast3D(r, d, Physics::DefaultRaycastLayers); },
            [](const Ray& r, float d, int mask) { return Cast3D(r, d, mask); })
        .StaticField("queriesHitTriggers", &Physics::queriesHitTriggers)
        .Constant("DefaultRaycastLayers", Physics::DefaultRaycastLayers);
}

}  // namespace reef::lua

namespace reef {

// Passes only the function's address, so no lua_State is needed at this point.
void RegisterPhysicsBindings() {
    lua::Bindings::Add("physics", &lua::BindPhysics);
}

}  // namespace reef
