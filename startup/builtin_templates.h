#pragma once

namespace reef {

// Registers the host's components with the component registry and its built-in templates
// ("Prefabs/GameManager", "Prefabs/EventSystem"). Idempotent.
void RegisterStartupComponents();

}  // namespace reef
