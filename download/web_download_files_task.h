// Packages downloaded one after another into the zip folder, the failed ones retried in passes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/web_download_task.h"
#include "install/base_enumerator.h"
#include "install/file_entity.h"

namespace reef {

// Run it as a nested routine (`co_await task.Run()`). When it has ended, failedList holds the
// tasks whose package still failed (empty on full success) and currentSize the bytes saved.
// A file is replaced only by a complete download; a failed one leaves it as it was. Retry
// passes: AppConst.dowloadRetryTimes. Used once. Main thread only.
class WebDownloadFilesTask : public BaseEnumerator {
public:
    // Receives every progress report: the fraction 0..1 and the text "<done>M/<all>M".
    using ProgressSink = std::function<void(float percent, const std::string& description)>;
    // Where all of these tasks report (the loading panel and UpdateManager's percent and
    // description); none by default. ResetWebDownload() removes it.
    static void SetProgressSink(ProgressSink sink);
    // Reports current of all bytes to the sink ("<current>M/<all>M", fraction limited to 0..1).
    static void ReportProgress(std::int64_t current, std::int64_t all);

    explicit WebDownloadFilesTask(std::vector<FileEntity> files);

    std::vector<FileEntity> updateFiles;
    std::int64_t allSize = 0;                                  // sum of the packages' sizes
    std::int64_t currentSize = 0;                              // bytes downloaded and saved so far
    std::vector<std::shared_ptr<WebDownloadTask>> failedList;  // failed in the last pass

protected:
    Routine DoTask() override;

private:
    Routine DownloadFile(FileEntity entity);
    void ReportProgress() const { ReportProgress(currentSize, allSize); }
};

// Puts the process-wide values of the single-file downloads back to their defaults
// (WebDownloadTask::TIMEOUT, the progress sink).
void ResetWebDownload();

}  // namespace reef
