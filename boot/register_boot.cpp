#include "boot/register_boot.h"

#include "boot/game_manager.h"
#include "boot/lua_boot.h"

namespace reef {

void RegisterBoot() {
    RegisterGameManager();
    RegisterBootBindings();
}

void ResetBoot() {
    GameManager::initialize = false;
}

}  // namespace reef
