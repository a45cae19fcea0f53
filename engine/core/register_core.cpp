/*
 * Resets the core by emptying the world, then clearing the quit request.
 */
#include "engine/core/register_core.h"

#include "engine/core/application.h"
#include "engine/core/world.h"

namespace reef {

void RegisterEngineCore() {}

void ResetEngineCore() {
    World::Get().Clear();
    Application::ResetQuit();
}

}  // namespace reef
