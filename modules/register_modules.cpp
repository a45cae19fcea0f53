#include "modules/register_modules.h"

#include "modules/download_task.h"

namespace reef {

void RegisterModules() {}

void ResetModules() {
    DownloadTask::maxQueuedBytes = 16u << 20;
}

}  // namespace reef
