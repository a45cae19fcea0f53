#include "update/register_update.h"

#include "update/lua_update.h"
#include "update/lua_update_manager.h"
#include "update/update_manager.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterUpdateManagerBindings();
}

void ResetUpdate() {
    UpdateManager::ResetForTests();
}

}  // namespace reef
