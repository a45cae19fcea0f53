/*
 * Forwards registration to the script bindings and the reset to InputDriver.
 */
#include "engine/input/register_input.h"

#include "engine/input/input.h"
#include "engine/input/lua_input.h"

namespace reef {

void RegisterEngineInput() {
    RegisterInputBindings();
}

void ResetEngineInput() {
    InputDriver::Reset();
}

}  // namespace reef
