/*
 * Pairs an empty registration with a reset of world and GUI.
 */
#include "engine/gui/register_gui.h"

#include "engine/core/world.h"
#include "engine/gui/gui.h"

namespace reef {

void RegisterEngineGui() {}

void ResetEngineGui() {
    World::Get().Clear();
    GUI::Reset();
}

}  // namespace reef
