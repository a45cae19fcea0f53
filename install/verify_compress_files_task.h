// Checking downloaded packages against the MD5 digests of their records.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "install/base_enumerator.h"
#include "install/file_entity.h"
#include "install/sub_tasks.h"

namespace reef {

class VerifyCompressFilesTask;

// One worker share of a verification: a run of consecutive packages, checked in order up to the
// first that fails.
struct VerifyDecompressSubTask {
    int id = 0;
    bool subVerify = false;
    std::vector<FileEntity> files;
    VerifyCompressFilesTask* task = nullptr;  // the owner (kept alive by the work item)
    std::vector<FileEntity> failedList;       // the package that failed, if any

    // Checks the packages and reports to the owner (worker thread). Does nothing, and never
    // reports, when the owner is stopped.
    void ProcessVerify();
};

// Checks each package at its filePath against its md5 on the worker pool, in shares of
// consecutive packages: one share below DefaultFilesCount packages, else n / DefaultFilesCount
// shares, at most ThreadManager::MaxWorkerThreads; the last share takes the remainder.
//
// Create it with std::make_shared (its work items hold it while they run, also after an owner
// that set isStop has let it go) and run it as a routine (co_await task->Run()). Once the routine
// has ended, `verify` tells whether every package matched and `failedList` holds the first
// failed package of each failed share.
class VerifyCompressFilesTask : public BaseEnumerator,
                                public std::enable_shared_from_this<VerifyCompressFilesTask> {
public:
    static constexpr int DefaultFilesCount = 5;

    explicit VerifyCompressFilesTask(std::vector<FileEntity> updateEntity);
    // Over the updateFiles of a GetUpdateFilesTask.
    template <class Task>
    requires requires(const Task& t) { std::vector<FileEntity>(t.updateFiles); }
    explicit VerifyCompressFilesTask(const Task& task)
        : VerifyCompressFilesTask(std::vector<FileEntity>(task.updateFiles)) {}

    std::vector<FileEntity> updateFiles;
    SubTasks subTasks;                            // the shares not yet reported
    std::atomic<bool>& finish = subTasks.finish;  // every share has reported
    std::atomic<bool>& isStop = subTasks.isStop;  // set by the owner to abandon the work
    std::atomic<bool> verify{true};
    std::vector<FileEntity> failedList;  // complete once `finish` is set

    // Merges a share's result (its worker thread, under the task's lock).
    void OnFinish(VerifyDecompressSubTask& share, bool subVerify);

    // failedList as it is now, for readers that do not wait for the end (scripts).
    std::vector<FileEntity> FailedListNow() const;

protected:
    Routine DoTask() override;

private:
    void StartShares();

    std::vector<std::shared_ptr<VerifyDecompressSubTask>> shares_;
    int outstanding_ = 0;          // shares not yet reported, under subTasks' lock
    mutable std::mutex failedMu_;  // failedList, for FailedListNow
};

}  // namespace reef
