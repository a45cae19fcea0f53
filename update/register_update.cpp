#include "update/register_update.h"

#include <string>

#include "update/decompress_progress.h"
#include "update/hot_res_downloader.h"
#include "update/lua_downloader.h"
#include "update/lua_update.h"
#include "update/lua_unpack.h"
#include "update/lua_update_manager.h"
#include "update/lua_version.h"
#include "update/lua_web_download.h"
#include "update/update_manager.h"
#include "update/apk_installer.h"
#include "update/update_stage.h"
#include "update/version_ui.h"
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
    RegisterUnpackBindings();
    RegisterVersionBindings();
    Version::UpdateStage::KillAtStageFromEnvironment();
    WebDownloadFilesTask::SetProgressSink(&ShowProgress);
    Download::HotResDownloader::progressSink = &ShowProgress;
    // From worker threads: the manager's decompressPercent is an atomic.
    DecompressProgress::SetSink(
        [](float percent) { UpdateManager::SharedInstance()->decompressPercent = percent; });
}

void ResetUpdate() {
    ResetWebDownload();
    Download::HotResDownloader::ResetDefaults();
    DecompressProgress::Reset();
    UpdateManager::ResetForTests();
    Version::VersionUi::Reset();
    Version::UpdateStage::Reset();
    Version::NativeBridge::Reset();
}

}  // namespace reef
