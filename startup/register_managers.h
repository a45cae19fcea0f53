#pragma once

namespace reef {

// Registers the start-up layer's managers and components ("TimerManager", "ObjectPoolManager",
// "AppView") with the component registry and defines the factories of "TimeManager" and
// "ObjectPoolManager" for the start-up command. Safe to call again.
void RegisterStartupManagers();

}  // namespace reef
