#include "update/register_update.h"

#include <string>

#include "update/hot_res_downloader.h"
#include "update/lua_downloader.h"
#include "update/lua_update.h"
#include "update/lua_update_manager.h"
#include "update/lua_web_download.h"
#include "update/update_manager.h"
#include "update/web_download_files_task.h"

namespace reef {

namespace {
// The downloaders report their progress where the loading screens and scripts read it.
void ShowProgress(float percent, const std::string& description) {
    auto& manager = UpdateManager::Instance();
    manager.percent = percent;
    manager.description = description;
}
}  // namespace

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterUpdateManagerBindings();
    RegisterWebDownloadBindings();
    RegisterDownloaderBindings();
    WebDownloadFilesTask::SetProgressSink(&ShowProgress);
    Download::HotResDownloader::progressSink = &ShowProgress;
}

void ResetUpdate() {
    ResetWebDownload();
    Download::HotResDownloader::ResetDefaults();
    UpdateManager::ResetForTests();
}

}  // namespace reef
