#include "resources/register_resources.h"

#include "resources/lua_resources.h"
#include "resources/resource_manager.h"

namespace reef {

void RegisterResources() {
    RegisterResourceManager();
    RegisterResourcesBindings();
}

void ResetResources() {}

}  // namespace reef
