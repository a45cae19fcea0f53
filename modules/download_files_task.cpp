#include "modules/download_files_task.h"

#include <filesystem>
#include <utility>

#include "download/web_download_files_task.h"
#include "engine/core/debug.h"
#include "install/package_name.h"

namespace reef {

DownloadFilesTask::DownloadFilesTask(std::vector<FileEntity> files)
    : updateFiles(std::move(files)) {
    for (const FileEntity& f : updateFiles) allSize += f.size;
}

DownloadFilesTask::~DownloadFilesTask() {
    for (auto& t : downloading) t->Stop();
}

namespace {
// A task that failed before it began.
std::shared_ptr<DownloadTask> Refused(const FileEntity& f, const std::string& why) {
    auto t = std::make_shared<DownloadTask>();
    t->url = f.fileUrl;
    t->path = f.filePath;
    t->Stop(why);
    return t;
}
}  // namespace

Routine DownloadFilesTask::DoTask() {
    downloading.clear();
    failedList.clear();
    for (const FileEntity& f : updateFiles) {
        if (std::string why = PackageNameProblem(f.fileName); !why.empty()) {
            Debug::LogError("the module list names \"" + PrintableName(f.fileName) + "\": " + why +
                            "; nothing is downloaded");
            for (const FileEntity& g : updateFiles) failedList.push_back(Refused(g, why));
            co_await NextFrame{};
            co_return;
        }
    }
    std::int64_t finished = 0;
    std::size_t next = 0;
    for (;;) {
        while (downloading.size() < std::size_t(MaxDownload) && next < updateFiles.size()) {
            const FileEntity& f = updateFiles[next++];
            std::error_code ec;
            std::filesystem::remove(f.filePath, ec);
            auto task = std::make_shared<DownloadTask>();
            downloading.push_back(task);
            task->Download(f.fileUrl, f.filePath);
        }
        std::int64_t running = 0;
        for (std::size_t i = downloading.size(); i-- > 0;) {
            auto& t = downloading[i];
            if (t->finish) {
                if (!t->error().empty()) failedList.push_back(t);
                finished += t->length;
                downloading.erase(downloading.begin() + std::ptrdiff_t(i));
            } else {
                running += t->current;
            }
        }
        currentSize = finished + running;
        WebDownloadFilesTask::ReportProgress(currentSize, allSize);
        if (downloading.empty() && next >= updateFiles.size()) break;
        co_await NextFrame{};
    }
}

}  // namespace reef
