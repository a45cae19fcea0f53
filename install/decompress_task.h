// Unpacking downloaded packages into the data folder.
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "install/base_enumerator.h"
#include "install/file_entity.h"
#include "install/sub_tasks.h"

namespace reef {

class DecompressTask;

// The unpacking of one package: its zip file into its folder.
struct DecompressSubTask {
    int id = 0;
    std::string zipfile;    // the package's filePath
    std::string localfile;  // the package's savePath: the data folder
    // Unpacked into the staging folder, whose commit syncs every staged file at once.
    bool staged = false;
    // Files a later package of the list holds too: that one writes them.
    std::unordered_set<std::string> skip;
    std::atomic<bool> finish{false};
    std::string error;               // empty on success
    DecompressTask* task = nullptr;  // the owner (kept alive by the work item)

    // Unpacks and reports to the owner (worker thread). Does nothing, and never reports, when
    // the owner is stopped.
    void ProcessDecompress();
};

// Unpacks each package's filePath into its savePath (ZipHelper::Decompression), one work item
// per package on the worker pool, and reports progress to DecompressProgress. The result is
// that of unpacking in list order: a file that several packages for one folder hold is written
// by the last of them only.
//
// Create it with std::make_shared (its work items hold it while they run, also after an owner
// that set isStop has let it go) and run it as a routine (co_await task->Run()). Once the routine
// has ended, `error` is empty (null) when every package unpacked, else it holds a line feed and
// the message of each failed package, in the order they failed. The zip files stay.
class DecompressTask : public BaseEnumerator, public std::enable_shared_from_this<DecompressTask> {
public:
    explicit DecompressTask(std::vector<FileEntity> updateEntity);
    // Over the needUncompressFiles of a GetUpdateFilesTask.
    template <class Task>
    requires requires(const Task& t) { std::vector<FileEntity>(t.needUncompressFiles); }
    explicit DecompressTask(const Task& task)
        : DecompressTask(std::vector<FileEntity>(task.needUncompressFiles)) {}

    std::vector<FileEntity> updateFiles;
    std::optional<std::string> error;             // complete once `finish` is set
    SubTasks subTasks;                            // the packages not yet reported
    std::atomic<bool>& finish = subTasks.finish;  // every package has reported
    std::atomic<bool>& isStop = subTasks.isStop;  // set by the owner to abandon the work

    // Merges a package's result (its worker thread, under the task's lock).
    void OnFinish(DecompressSubTask& record);

    // `error` as it is now, for readers that do not wait for the end (scripts).
    std::optional<std::string> ErrorNow() const;

protected:
    Routine DoTask() override;

private:
    // Makes the package records and queues them (one worker thread).
    void Process(const std::shared_ptr<DecompressTask>& self);
    // Gives each record the files that a later record for the same folder holds.
    void SkipOverlaps();

    std::vector<std::shared_ptr<DecompressSubTask>> records_;
    std::size_t outstanding_ = 0;  // under resultMu_
    bool staged_ = false;          // some packages unpack into the data folder's staging folder
    mutable std::mutex resultMu_;  // error, outstanding_ and the progress stores
};

}  // namespace reef
