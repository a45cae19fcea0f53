// The download layer's one registration and its reset.
#pragma once

namespace reef {

// Lists the download layer's bindings. Idempotent.
void RegisterDownload();
// Puts the layer's process-wide state back as it was before any use (tests).
void ResetDownload();

}  // namespace reef
