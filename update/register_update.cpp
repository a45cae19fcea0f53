#include "update/register_update.h"

#include <string>

#include "update/lua_update.h"
#include "update/lua_update_manager.h"
#include "update/lua_web_download.h"
#include "update/update_manager.h"
#include "update/web_download_files_task.h"

namespace reef {

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterUpdateManagerBindings();
    RegisterWebDownloadBindings();
    // The single-file fetch reports its progress where the loading screens read it.
    WebDownloadFilesTask::SetProgressSink([](float percent, const std::string& description) {
        auto& manager = UpdateManager::Instance();
        manager.percent = percent;
        manager.description = description;
    });
}

void ResetUpdate() {
    ResetWebDownload();
    UpdateManager::ResetForTests();
}

}  // namespace reef
