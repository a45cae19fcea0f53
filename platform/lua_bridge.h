#pragma once

namespace reef {

// The script modules "bridge" (NativeBridge, WebLoginType) and "social" (FacebookUtil).
void RegisterBridgeBindings();

}  // namespace reef
