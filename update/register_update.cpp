#include "update/register_update.h"

#include "update/lua_update.h"
#include "update/web_download_files_task.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
}

void ResetUpdate() {
    ResetWebDownload();
}

}  // namespace reef
