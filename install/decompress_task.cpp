/*
 * Unpacks a list of packages on worker threads while a main-thread routine polls for the end.
 * DoTask queues Process, which makes one record per package, settles which package writes a shared
 * file, prepares the staging folder and queues the records. Each record unpacks and reports
 * through OnFinish, and the last report checks or drops the staged files. The records hold a plain
 * pointer to the task, so every queued item also holds a shared pointer to it.
 */
#include "install/decompress_task.h"

#include <exception>
#include <filesystem>
#include <unordered_map>

#include "core/data_folders.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "install/decompress_progress.h"
#include "install/thread_manager.h"
#include "install/update_commit.h"
#include "install/update_stage.h"
#include "install/zip_helper.h"
#include "log/log.h"

namespace reef {

namespace fs = std::filesystem;

void DecompressSubTask::ProcessDecompress() {
    // A stopped record returns without reporting, so finish may never be set; DoTask therefore
    // watches isStop as well.
    if (task->isStop) {
        LOG::Log("ProcessDecompress Process is stop.");
        return;
    }
    try {
        const fs::path local(localfile);
        if (local.has_parent_path()) fs::create_directories(local.parent_path());
        std::error_code ec;
        // A regular file standing where the output folder belongs is removed first. symlink_status
        // does not follow links, so a link to a file is left alone.
        if (fs::is_regular_file(fs::symlink_status(local, ec))) fs::remove(local);
        ZipHelper::Decompression(zipfile, localfile, skip, !staged);
    } catch (...) {
        error = ExceptionText(std::current_exception());
        Debug::LogError("解压失败:" + error);
    }
    finish = true;
    task->OnFinish(*this);
}

DecompressTask::DecompressTask(std::vector<FileEntity> updateEntity)
    : updateFiles(std::move(updateEntity)) {}

Routine DecompressTask::DoTask() {
    const auto self = weak_from_this().lock();
    if (!self) {
        const std::string why =
            "DecompressTask must be owned by a std::shared_ptr (its work items hold it while "
            "they run)";
        error = why;
        Debug::LogError("解压缩失败:" + why);
        finish = true;
    } else {
        ThreadManager::QueueUserWorkItem([self] { self->Process(self); });
    }
    for (;;) {
        if (finish) {
            Debug::Log("Decomress finish");
            co_return;
        }
        if (isStop) co_return;
        co_await NextFrame{};
    }
}

void DecompressTask::Process(const std::shared_ptr<DecompressTask>& self) {
    if (isStop) {
        LOG::Log("DecompressTask Process is stop.");
        return;
    }
    const std::size_t n = updateFiles.size();
    std::size_t queued = 0;  // from the last record down
    try {
        records_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto r = std::make_shared<DecompressSubTask>();
            r->id = int(i);
            r->zipfile = updateFiles[i].filePath;
            r->localfile = UpdateCommit::UnpackTarget(updateFiles[i].savePath);
            // UnpackTarget changes the path only for the data folder, so a changed path marks a
            // staged package.
            r->staged = r->localfile != updateFiles[i].savePath;
            if (r->staged) staged_ = true;
            r->task = this;
            records_.push_back(r);
            subTasks.Add(r->id);
        }
        // Must come before the queueing below, because the workers read their skip sets without a
        // lock.
        SkipOverlaps();
        // Files for the data folder wait in its staging folder until the commit.
        if (staged_) UpdateCommit::PrepareStage(DataFolders::DataPath());
        {
            std::lock_guard lock(resultMu_);
            outstanding_ = n;
            // Stored before a package is queued, so the 0 comes ahead of every share that OnFinish
            // stores.
            if (n > 0) DecompressProgress::Store(0);
        }
        // queued grows only after a record is handed over. With five packages and a throw after
        // two, records 4 and 3 are with the pool, and the handler below settles 2, 1 and 0.
        for (std::size_t i = n; i-- > 0; ++queued)
            ThreadManager::QueueUserWorkItem([self, r = records_[i]] { r->ProcessDecompress(); });
    } catch (...) {
        const std::string text = ExceptionText(std::current_exception());
        {
            std::lock_guard lock(resultMu_);
            error = text;
        }
        Debug::LogError("解压缩失败:" + text);
        // The records not queued would be waited for for ever.
        for (std::size_t i = records_.size() - queued; i-- > 0;) {
            subTasks.Finish(records_[i]->id, [&] {
                std::lock_guard lock(resultMu_);
                // The count is still 0 when the failure came before it was set, and an unsigned
                // count must not go below that.
                if (outstanding_ > 0) --outstanding_;
            });
        }
    }
    // An empty list registers no sub-task, so no report would ever set finish and DoTask would
    // wait for ever.
    if (subTasks.pendingCount() == 0) finish = true;
}

// Works in two passes. The first walks up the list and overwrites, so each folder and file ends
// with the highest index that holds it; the second gives a record every file whose index is not
// its own. If packages 0 and 2 both hold a.lua for one folder, its index is 2 and record 0 skips
// it. The NUL in the key keeps folder and file apart, as no path can hold one.
void DecompressTask::SkipOverlaps() {
    if (records_.size() < 2) return;
    // Folder and file -> the last record that holds it.
    std::unordered_map<std::string, std::size_t> last;
    std::vector<std::vector<std::string>> files(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        files[i] = ZipHelper::FilePaths(records_[i]->zipfile);
        for (const std::string& f : files[i]) last[records_[i]->localfile + '\0' + f] = i;
    }
    for (std::size_t i = 0; i < records_.size(); ++i) {
        std::string first;
        for (std::string& f : files[i])
            if (last[records_[i]->localfile + '\0' + f] != i) {
                // Copied for the log line before the move below takes the string away.
                if (first.empty()) first = f;
                records_[i]->skip.insert(std::move(f));
            }
        if (!first.empty())
            LOG::Warn(
                "{0}: {1} files (\"{2}\" first) are left to later packages that hold them too",
                records_[i]->zipfile, records_[i]->skip.size(), first);
    }
}

void DecompressTask::OnFinish(DecompressSubTask& record) {
    // The merge runs under the lock of subTasks and then under resultMu_, in that order. finish is
    // set only after the merge returns, so the error text and the staging check are complete when
    // DoTask sees it.
    subTasks.Finish(record.id, [&] {
        std::lock_guard lock(resultMu_);
        if (!record.error.empty()) error = error.value_or("") + "\n" + record.error;
        --outstanding_;
        const std::size_t n = updateFiles.size();
        // With four packages, the first report leaves three outstanding and stores (4 - 3) / 4 =
        // 0.25.
        DecompressProgress::Store(float(n - outstanding_) / float(n));
        if (outstanding_ == 0) {
            if (!error && staged_) {
                try {
                    UpdateCommit::CheckStaged(DataFolders::DataPath());
                } catch (const std::exception& e) {
                    error = std::string("\n") + e.what();
                    Debug::LogError(std::string("解压失败:") + e.what());
                }
            }
            // A failed unpacking installs nothing.
            if (error && staged_) UpdateCommit::DropStage(DataFolders::DataPath());
            Debug::Log("Decompress完毕!");
        }
    });
    if (record.error.empty()) Version::UpdateStage::Reach("unpack");
}

std::optional<std::string> DecompressTask::ErrorNow() const {
    std::lock_guard lock(resultMu_);
    return error;
}

}  // namespace reef
