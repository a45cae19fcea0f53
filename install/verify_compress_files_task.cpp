/*
 * Splits a list of packages into shares, checks them against their MD5 digests on worker threads,
 * and gathers the outcome for a routine that waits frame by frame. DoTask starts the shares
 * through StartShares; each runs ProcessVerify, which reports through OnFinish. OnFinish merges
 * the share's result into `verify` and `failedList` under the lock of `subTasks`, whose `finish`
 * flag ends the wait.
 */
#include "install/verify_compress_files_task.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "install/arrival_checks.h"
#include "install/md5_hex.h"
#include "install/thread_manager.h"
#include "log/log.h"
#include "util/util.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

constexpr int kLockChecks = 10;
constexpr auto kLockWait = std::chrono::milliseconds(100);

}  // namespace

void VerifyDecompressSubTask::ProcessVerify() {
    LOG::Log("ProcessVerify start");
    // The stop flag is read only here, so a share already past this point runs to its end and
    // still reports.
    if (task->isStop) {
        LOG::Log("ProcessVerify task is stop");
        return;
    }
    bool ok = true;
    try {
        for (const FileEntity& f : files) {
            LOG::Log("verify {0}", f.filePath);
            std::error_code ec;
            // With `ec`, a missing file does not throw and is recorded below as a failed package.
            const fs::file_status st = fs::status(f.filePath, ec);
            if (!fs::exists(st) || fs::is_directory(st)) {
                Debug::LogError("文件不存在:" + f.filePath);
                failedList.push_back(f);
                ok = false;
                break;
            }
            // Probing a FIFO for its lock would block for ever.
            if (!fs::is_regular_file(st)) throw Error("'" + f.filePath + "' is not a regular file");
            // Waits at most 10 times 100 ms, about a second; a file still locked after that is
            // checked anyway.
            for (int check = 0; check < kLockChecks && Util::IsFileLocked(f.filePath); ++check) {
                Debug::LogError("VerifyLocalData 文件被锁定:" + f.filePath);
                std::this_thread::sleep_for(kLockWait);
            }
            // Checked as it arrived and unchanged since it was written: not read again.
            if (ArrivalChecks::Holds(f.filePath, f.md5)) continue;
            const std::string local = Util::md5file(f.filePath);
            if (!SameMd5Hex(local, f.md5)) {
                Debug::LogError("VerifyLocalData 文件md5不同:local=" + local + ",remote=" + f.md5 +
                                ",file=" + f.filePath);
                failedList.push_back(f);
                ok = false;
                break;
            }
        }
    } catch (...) {
        // Nothing may escape, because the report below must still be made or the routine would go
        // on waiting for this share.
        Debug::LogError("校验文件失败!" + ExceptionText(std::current_exception()));
        ok = false;
    }
    subVerify = ok;
    task->OnFinish(*this, ok);
}

VerifyCompressFilesTask::VerifyCompressFilesTask(std::vector<FileEntity> updateEntity)
    : updateFiles(std::move(updateEntity)) {}

Routine VerifyCompressFilesTask::DoTask() {
    LOG::Log("校验压缩包");
    bool ended = false;
    if (updateFiles.empty()) {
        Debug::Log("Verify updateFiles fileCount <= 0");
        // An empty list counts as verified, and the routine ends without waiting for a frame.
        finish = true;
        verify = true;
        ended = true;
    } else if (isStop) {
        LOG::Log("VerifyCompressFilesTask DoTask isStop");
        ended = true;
    } else {
        try {
            StartShares();
        } catch (...) {
            // The routine does not end here: shares queued before the error still run, and the
            // wait below lasts until they have reported.
            verify = false;
            LOG::Error("校验文件失败: {0}", ExceptionText(std::current_exception()));
        }
    }
    if (subTasks.pendingCount() == 0) {
        finish = true;
        Debug::Log("subTasks.Count <= 0");
    }
    LOG::Log("subTasks.Count {0}", std::int64_t(subTasks.pendingCount()));
    if (ended) co_return;

    while (!finish) co_await NextFrame{};

    if (!LOG::IsSilent() && !verify) {
        LOG::Log("verify failed subTasks.Count = {0}, finish = {1}",
                 std::int64_t(subTasks.pendingCount()), finish.load());
        for (const FileEntity& f : updateFiles)
            LOG::Log("verify failed updateFiles = {0}", f.filePath);
    }
    LOG::Log("校验压缩包结束");
}

void VerifyCompressFilesTask::StartShares() {
    // The lock yields null when no shared_ptr owns the task. Each work item captures `self`, which
    // keeps the raw `task` pointer in its share valid.
    const auto self = weak_from_this().lock();
    if (!self)
        throw Error(
            "VerifyCompressFilesTask must be owned by a std::shared_ptr (its work items "
            "hold it while they run)");
    const std::size_t n = updateFiles.size();
    std::size_t count = n < std::size_t(DefaultFilesCount) ? 1 : n / DefaultFilesCount;
    // The inner max keeps the count at 1 or more, since the next line divides by it. With 23
    // packages and at least 4 threads, count is 23 / 5 = 4 and each is 23 / 4 = 5, giving shares
    // of 5, 5, 5 and 8.
    count = std::min(count, std::size_t(std::max(1, ThreadManager::MaxWorkerThreads)));
    const std::size_t each = n / count;

    for (std::size_t i = 0; i < count; ++i) {
        auto share = std::make_shared<VerifyDecompressSubTask>();
        share->id = int(i);
        share->task = this;
        const auto first = updateFiles.begin() + std::ptrdiff_t(i * each);
        const auto last = i + 1 == count ? updateFiles.end() : first + std::ptrdiff_t(each);
        share->files.assign(first, last);
        shares_.push_back(std::move(share));
    }
    // All shares are registered before the first is queued; otherwise a quick one could empty the
    // pending set and end the wait early.
    for (const auto& share : shares_) subTasks.Add(share->id);
    outstanding_ = int(count);

    LOG::Log("file count {0}", std::int64_t(n));
    std::size_t i = count;
    try {
        // Queues from the last share to the first, so when queuing throws, `i` is the share that
        // failed and 0 to `i` are the ones not queued.
        for (; i-- > 0;) {
            LOG::Log("DoVerify {0}", std::int64_t(i));
            ThreadManager::QueueUserWorkItem(
                [self, share = shares_[i]] { share->ProcessVerify(); });
        }
    } catch (...) {
        // The shares not queued would be waited for for ever.
        for (std::size_t j = 0; j <= i && j < count; ++j)
            subTasks.Finish(shares_[j]->id, [&] { --outstanding_; });
        throw;
    }
}

void VerifyCompressFilesTask::OnFinish(VerifyDecompressSubTask& share, bool subVerify) {
    subTasks.Finish(share.id, [&] {
        if (!LOG::IsSilent()) LOG::Log("验证文件完毕: {0},left={1}", subVerify, outstanding_);
        if (!subVerify) {
            // A second lock, because FailedListNow reads the list without taking the one of
            // `subTasks`.
            std::lock_guard lock(failedMu_);
            failedList.insert(failedList.end(), share.failedList.begin(), share.failedList.end());
        }
        // One failed share keeps the result false. The read and the write are separate steps, so
        // they rely on the surrounding lock although `verify` is atomic.
        verify = verify && subVerify;
        --outstanding_;
    });
}

std::vector<FileEntity> VerifyCompressFilesTask::FailedListNow() const {
    std::lock_guard lock(failedMu_);
    return failedList;
}

}  // namespace reef
