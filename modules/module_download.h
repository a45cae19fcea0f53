// Fetching, verifying and unpacking the pending packages of one module, the steps shared by
// ResDownloadComp and AsynLoadScene. The downloader follows AppConst.UseDownloadType: 3 the
// ranged downloader (DownloadFilesTask), 2 the single-file fetch (WebDownloadFilesTask), any
// other value the hot-resource downloader.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/routine.h"
#include "install/file_entity.h"

namespace reef {

class Component;
class DownloadTask;
class WebDownloadTask;
class VerifyCompressFilesTask;
class DecompressTask;
namespace Download {
class HotResDownloader;
}

// The files that failed, as the downloader in use reports them (none from the hot-resource
// downloader).
using FailedDownloads = std::variant<std::monostate, std::vector<std::shared_ptr<DownloadTask>>,
                                     std::vector<std::shared_ptr<WebDownloadTask>>>;

struct ModuleDownloadSteps {
    bool lastToFirst = false;          // examine the packages from the last to the first
    bool hotresGetsAll = false;        // the hot-resource downloader is given every package
    bool ownDownloaderObject = false;  // ... on a new object of its own, default concurrency
    std::int32_t concurrentCount = 0;  // otherwise its concurrency
    bool skipCompress = false;         // end after the download
    std::function<void(const std::vector<FileEntity>&)> startDownload;
    std::function<void()> nothingToDownload;
    std::function<void(const FailedDownloads&)> downloadFailed;
    std::function<void(const std::vector<FileEntity>&)> verifyFailed;
    std::function<void(std::int64_t total)> startCompress;
    std::function<void(const std::string&)> compressFailed;
    std::function<void()> finished;
};

// One module's download in progress; the flags are what the components show.
class ModuleDownload {
public:
    // The flags are the owner's.
    ModuleDownload(bool& updateting_, bool& decompressing_)
        : updateting(updateting_), decompressing(decompressing_) {}

    bool& updateting;
    bool& decompressing;
    Download::HotResDownloader* m_downloader = nullptr;
    std::shared_ptr<VerifyCompressFilesTask> m_verifyTask;
    std::shared_ptr<DecompressTask> m_decompressTask;

    // The routine over the packages `list`; `host` carries the hot-resource downloader and the
    // nested tasks. Its end is told through the steps.
    Routine Run(Component* host, std::vector<FileEntity> list, ModuleDownloadSteps steps);
    // Stops and destroys the hot-resource downloader and tells the verifier and unpacker to stop.
    void Stop();

private:
    bool ownObject_ = false;
};

}  // namespace reef
