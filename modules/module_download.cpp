#include "modules/module_download.h"

#include <filesystem>
#include <utility>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "crypto/digest.h"
#include "download/downloader.h"
#include "download/hot_res_downloader.h"
#include "download/web_download_files_task.h"
#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "install/decompress_task.h"
#include "install/verify_compress_files_task.h"
#include "modules/download_files_task.h"
#include "platform/web_post.h"
#include "resources/resource_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"
#include "update/update_manager.h"

namespace reef {

namespace {
namespace fs = std::filesystem;

// The package name without its last extension: the bundle it unpacks to.
std::string BundleName(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    const auto slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName;
    return fileName.substr(0, dot);
}

template <class Task>
void ReportFailed(const std::vector<std::shared_ptr<Task>>& failed) {
    for (const auto& t : failed) {
        Debug::LogError("fail file : " + t->path);
        WebPost::Instance()->Post(3, nullptr);
    }
}
}  // namespace

void ModuleDownload::Stop() {
    if (m_downloader) {
        m_downloader->Stop();
        if (ownObject_)
            GameObject::DestroyImmediate(m_downloader->gameObject());
        else
            GameObject::DestroyImmediate(m_downloader);
        m_downloader = nullptr;
    }
    if (m_verifyTask) m_verifyTask->isStop = true;
    if (m_decompressTask) m_decompressTask->isStop = true;
}

Routine ModuleDownload::Run(Component* host, std::vector<FileEntity> list,
                            ModuleDownloadSteps steps) {
    decompressing = false;
    updateting = true;
    const std::string zipPath = DataFolders::DataZipPath();
    std::vector<FileEntity> download;
    std::int64_t total = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const FileEntity& f = list[steps.lastToFirst ? list.size() - 1 - k : k];
        const std::string zip = JoinPackagePath(zipPath, f.fileName);
        std::error_code ec;
        if (fs::is_regular_file(zip, ec)) {
            if (PackageZipMatches(zip, f.md5)) continue;
            Debug::Log("check md5 failed .." + zip);
        }
        Debug::Log("asyn.load " + f.fileName);
        download.push_back(f);
        total += f.size;
    }
    Debug::Log("asyn.upate size = " + std::to_string(total) +
               ", download cnt = " + std::to_string(download.size()));

    if (download.empty()) {
        if (steps.nothingToDownload) steps.nothingToDownload();
        co_await NextFrame{};
    } else {
        if (steps.startDownload) steps.startDownload(download);
        FailedDownloads failed;
        bool ok = true;
        if (AppConst::UseDownloadType == DownloadType::HttpClientDownload) {
            DownloadFilesTask task(download);
            co_await task.Run();
            ReportFailed(task.failedList);
            ok = task.failedList.empty();
            failed = task.failedList;
        } else if (AppConst::UseDownloadType == DownloadType::WebDownload) {
            WebDownloadFilesTask task(download);
            co_await task.Run();
            ReportFailed(task.failedList);
            ok = task.failedList.empty();
            failed = task.failedList;
        } else {
            Tormik::Downloader::MaxMergeCount = 524288;
            ownObject_ = steps.ownDownloaderObject;
            m_downloader = ownObject_ ? Download::HotResDownloader::Get()
                                      : Download::HotResDownloader::Get(host->gameObject());
            m_downloader->SetDownloadFiles(steps.hotresGetsAll ? list : download,
                                           UpdateManager::Instance().hotresUpdateUrl, zipPath);
            if (!steps.ownDownloaderObject) m_downloader->SetConcurrentCount(steps.concurrentCount);
            co_await m_downloader->StartWithCor();
            ok = m_downloader && m_downloader->IsSuccess();
        }
        if (!ok) {
            if (steps.downloadFailed) steps.downloadFailed(failed);
            Debug::Log("Download failedlist > 0.");
            co_return;  // updateting stays set
        }
    }

    if (steps.skipCompress) {
        updateting = false;
        if (steps.finished) steps.finished();
        co_return;
    }
    if (steps.startCompress) steps.startCompress(total);
    decompressing = true;
    UpdateManager::Instance().decompressPercent = 0;
    m_verifyTask = std::make_shared<VerifyCompressFilesTask>(list);
    co_await m_verifyTask->Run();
    const bool verified = m_verifyTask->verify;
    const std::vector<FileEntity> verifyFailed = m_verifyTask->failedList;
    m_verifyTask.reset();
    if (!verified) {
        if (steps.verifyFailed) steps.verifyFailed(verifyFailed);
        Debug::Log("Download verify failed.");
        co_return;
    }

    Debug::Log("DecompressWhenFinish-");
    m_decompressTask = std::make_shared<DecompressTask>(list);
    if (auto* rm = AppFacade::Instance().GetManager<ResourceManager>(ManagerName::Resource))
        for (const FileEntity& f : list) rm->UnLoad(BundleName(f.fileName));
    co_await m_decompressTask->Run();
    const std::optional<std::string> error = m_decompressTask->error;
    m_decompressTask.reset();
    if (error) {
        if (steps.compressFailed) steps.compressFailed(*error);
        Debug::Log("DecompressWhenFinish UpdateFailure");
        co_return;
    }
    updateting = false;
    if (steps.finished) steps.finished();
}

}  // namespace reef
