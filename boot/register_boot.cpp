#include "boot/register_boot.h"

#include "boot/game_manager.h"
#include "boot/lua_boot.h"
#include "update/check_game_version.h"

namespace reef {

void RegisterBoot() {
    RegisterGameManager();
    RegisterBootBindings();
    // The boot's version check: completion, whatever its flags, goes on to OnInitialize.
    GameManager::versionCheck = [](GameManager&, std::function<void()> onComplete) {
        auto checker = Version::CheckGameVersion::Create();
        checker->OnComplete = [onComplete = std::move(onComplete)](bool, bool) { onComplete(); };
        checker->Start();
    };
}

void ResetBoot() {
    GameManager::initialize = false;
    GameManager::versionCheck = nullptr;
}

}  // namespace reef
