// Packages fetched whole, up to five files at once, each in ranged parts (DownloadTask).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "install/base_enumerator.h"
#include "install/file_entity.h"
#include "modules/download_task.h"

namespace reef {

// Run it as a nested routine; afterwards failedList holds the failed files (empty on full
// success). A list naming a file outside the zip folder is refused whole: every file fails and
// nothing is fetched. Main thread only.
class DownloadFilesTask : public BaseEnumerator {
public:
    static constexpr std::int32_t MaxDownload = 5;

    explicit DownloadFilesTask(std::vector<FileEntity> files);
    ~DownloadFilesTask() override;

    std::vector<FileEntity> updateFiles;
    std::int64_t allSize = 0;
    std::int64_t currentSize = 0;
    std::vector<std::shared_ptr<DownloadTask>> downloading;
    std::vector<std::shared_ptr<DownloadTask>> failedList;

protected:
    Routine DoTask() override;
};

}  // namespace reef
