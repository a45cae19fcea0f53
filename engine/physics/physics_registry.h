#pragma once

namespace reef {

// Registers the physics components with their authored fields (idempotent):
//   BoxCollider2D (size, offset, isTrigger), Rigidbody2D (bodyType, gravityScale, simulated),
//   BoxCollider (center, size, isTrigger).
void RegisterPhysicsComponents();

}  // namespace reef
