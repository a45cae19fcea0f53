#pragma once

namespace reef {

// Registers the fish components and bindings. Safe to call again.
void RegisterFish();
// Restores the fish layer's state (tests).
void ResetFish();

}  // namespace reef
