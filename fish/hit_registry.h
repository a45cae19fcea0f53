#pragma once

namespace reef {

// Registers the contact reporters and effect components with their authored fields
// (object lists as arrays of paths below the component's object). Idempotent.
void RegisterHitComponents();

}  // namespace reef
