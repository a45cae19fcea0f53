/*
 * Describes the physics components to the component registry by name, pairing field names with
 * member pointers.
 */
#include "engine/physics/physics_registry.h"

#include "engine/core/component_registry.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"

namespace reef {

void RegisterPhysicsComponents() {
    // The flag makes repeated calls return early, so each component is registered only once per
    // process.
    static bool done = false;  // the bind functions ask again for each new state
    if (done) return;
    done = true;
    using CR = ComponentRegistry;
    CR::Register<BoxCollider2D>("BoxCollider2D")
        .Field("size", &BoxCollider2D::size)
        .Field("offset", &Collider2D::offset)
        .Field("isTrigger", &Collider2D::isTrigger);
    // The velocity is not among the registered fields, unlike the other settings of the body.
    CR::Register<Rigidbody2D>("Rigidbody2D")
        .Field("bodyType", &Rigidbody2D::bodyType)
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("simulated", &Rigidbody2D::simulated);
    CR::Register<BoxCollider>("BoxCollider")
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size)
        .Field("isTrigger", &BoxCollider::isTrigger);
}

}  // namespace reef
