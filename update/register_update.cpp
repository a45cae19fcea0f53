#include "update/register_update.h"

#include "update/lua_update.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
}

void ResetUpdate() {}

}  // namespace reef
