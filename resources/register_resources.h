// The resources layer's one registration and its reset.
#pragma once

namespace reef {

// Registers and defines "ResourceManager" and lists the bundle and asset bindings. Idempotent.
void RegisterResources();
void ResetResources();

}  // namespace reef
