/*
 * Registers the component types ahead of the script binding that needs their descriptions, and
 * resets by emptying the world.
 */
#include "engine/controls/register_controls.h"

#include "engine/controls/controls_registry.h"
#include "engine/controls/lua_controls.h"
#include "engine/core/world.h"

namespace reef {

void RegisterEngineControls() {
    RegisterControlComponents();
    RegisterControlsBindings();
}

void ResetEngineControls() {
    World::Get().Clear();
}

}  // namespace reef
