#include "update/register_update.h"

#include "update/lua_update.h"
#include "update/lua_web_download.h"
#include "update/web_download_files_task.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterWebDownloadBindings();
}

void ResetUpdate() {
    ResetWebDownload();
}

}  // namespace reef
