#pragma once

namespace reef {

// Registers the fish components with their authored fields (see fish_registry.cpp for the
// template forms).
void RegisterFishComponents();

}  // namespace reef
