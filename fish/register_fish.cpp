#include "fish/register_fish.h"

#include "fish/fish_registry.h"
#include "fish/lua_fish.h"
#include "log/log.h"

namespace reef {

void RegisterFish() {
    RegisterFishComponents();
    RegisterFishBindings();
}

void ResetFish() {}

}  // namespace reef
