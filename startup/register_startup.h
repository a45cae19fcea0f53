// The startup layer's one registration and its reset.
#pragma once

namespace reef {

// Registers the start-up components and built-in templates, defines the managers of this layer
// and lists its bindings. Idempotent.
void RegisterStartup();
// Forgets the facade, its managers and commands, the queued main-thread actions and the manager
// definitions (tests).
void ResetStartup();

}  // namespace reef
