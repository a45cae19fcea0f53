#pragma once

namespace reef {

// Registers the network layer with the start-up: the "NetworkManager" component and manager
// factory, and SocketCommand as the start-up command's network command ("DispatchMessage").
// Lists the network bindings. Safe to call again.
void RegisterNet();
void ResetNet();

}  // namespace reef
