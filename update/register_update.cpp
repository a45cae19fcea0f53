#include "update/register_update.h"

#include <string>
#include <utility>

#include "download/hot_res_downloader.h"
#include "download/web_download_files_task.h"
#include "install/decompress_progress.h"
#include "startup/abonormal.h"
#include "startup/loading_stage.h"
#include "update/check_game_version.h"
#include "update/list_signature.h"
#include "update/lua_update.h"
#include "update/lua_update_manager.h"
#include "update/lua_version.h"
#include "update/update_manager.h"
#include "update/version_ui.h"

namespace reef {

namespace {
// The downloaders report their progress where the loading screens and scripts read it.
void ShowProgress(float percent, const std::string& description) {
    // percent and description are plain members without a lock, so this has to run on the thread
    // that reads them; the unpacking sink can run elsewhere because its field is atomic.
    auto& manager = UpdateManager::Instance();
    manager.percent = percent;
    manager.description = description;
    Version::VersionUi::UpdateProgress(percent, description);
}
// The version check's panel and dialog are the start-up layer's.
void ConnectVersionUi() {
    using Version::VersionUi;
    VersionUi::displayLoading = &LoadingStage::DisplayLoading;
    VersionUi::updateProgress = &LoadingStage::UpdateProgress;
    VersionUi::updateDecompress = &LoadingStage::UpdateDecompress;
    VersionUi::updateInstall = &LoadingStage::UpdateInstall;
    VersionUi::closeProgress = &LoadingStage::CloseProgress;
    VersionUi::setTitle = &Abonormal::SetTitle;
    VersionUi::setButtonName = &Abonormal::SetButtonName;
    VersionUi::show = [](const std::string& text, VersionUi::Action confirm,
                         VersionUi::Action cancel, bool stay) {
        Abonormal::Show(text, std::move(confirm), std::move(cancel), stay);
    };
}
}  // namespace

void RegisterUpdate() {
    RegisterUpdateBindings();
    RegisterUpdateManagerBindings();
    RegisterVersionBindings();
    ConnectVersionUi();
    WebDownloadFilesTask::SetProgressSink(&ShowProgress);
    Download::HotResDownloader::progressSink = &ShowProgress;
    // From worker threads: the manager's decompressPercent is an atomic.
    DecompressProgress::SetSink(
        [](float percent) { UpdateManager::SharedInstance()->decompressPercent = percent; });
}

void ResetUpdate() {
    ListSignature::Reset();
    UpdateManager::ResetForTests();
    Version::VersionUi::Reset();
    Version::CheckGameVersion::phase.clear();
    Version::CheckGameVersion::onPhase = nullptr;
}

}  // namespace reef
