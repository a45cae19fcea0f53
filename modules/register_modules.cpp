#include "modules/register_modules.h"

#include "modules/download_task.h"
#include "modules/lua_modules.h"
#include "modules/res_download_comp.h"

namespace reef {

void RegisterModules() {
    RegisterModulesBindings();
}

void ResetModules() {
    DownloadTask::maxQueuedBytes = 16u << 20;
    AsynLoadSceneGlobe::Reset();
}

}  // namespace reef
