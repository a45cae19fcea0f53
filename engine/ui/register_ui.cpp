/*
 * Sets up the UI's components and script bindings, and resets by clearing the world.
 */
#include "engine/ui/register_ui.h"

#include "engine/core/world.h"
#include "engine/ui/lua_ui.h"
#include "engine/ui/ui_registry.h"

namespace reef {

void RegisterEngineUi() {
    RegisterUiComponents();
    RegisterUiBindings();
}

void ResetEngineUi() {
    World::Get().Clear();
}

}  // namespace reef
