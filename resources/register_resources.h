// The resources layer's one registration and its reset.
#pragma once

namespace reef {

// Registers and defines "ResourceManager" and "SoundManager" and lists the bundle, asset and
// sound bindings. Idempotent.
void RegisterResources();
void ResetResources();

}  // namespace reef
