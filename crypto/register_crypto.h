// The crypto layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the cipher and encrypted-prefs bindings. Idempotent.
void RegisterCrypto();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetCrypto();

}  // namespace reef
