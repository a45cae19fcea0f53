#pragma once

namespace reef {

// Registers the platform components and bindings. Safe to call again.
void RegisterPlatform();
// Restores the platform layer's state (tests).
void ResetPlatform();

}  // namespace reef
