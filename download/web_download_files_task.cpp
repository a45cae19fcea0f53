/*
 * Downloads packages strictly one after another, then repeats the failed ones in further passes.
 * DoTask awaits DownloadFile for each entry, which takes a fresh WebDownloadTask through request,
 * error check, write and disposal and updates failedList and currentSize. Progress goes to one
 * process-wide sink after each file.
 */
#include "download/web_download_files_task.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/app_const.h"
#include "engine/core/debug.h"
#include "util/util.h"

namespace reef {

namespace {
// A function-local static is built on first use, so it does not depend on the initialization order
// of other files.
WebDownloadFilesTask::ProgressSink& Sink() {
    static WebDownloadFilesTask::ProgressSink sink;
    return sink;
}
constexpr double kRetryWaitSeconds = 0.5;
}  // namespace

void WebDownloadFilesTask::SetProgressSink(ProgressSink sink) {
    Sink() = std::move(sink);
}

void ResetWebDownload() {
    WebDownloadTask::TIMEOUT = 60;
    WebDownloadTask::minBodyLimit = 64 << 20;
    Sink() = nullptr;
}

WebDownloadFilesTask::WebDownloadFilesTask(std::vector<FileEntity> files)
    : updateFiles(std::move(files)) {
    for (const FileEntity& f : updateFiles) allSize += f.size;
}

void WebDownloadFilesTask::ReportProgress(std::int64_t currentSize, std::int64_t allSize) {
    const ProgressSink& sink = Sink();
    if (!sink) return;
    // Nothing announced: all of nothing is done.
    const double fraction = allSize > 0 ? double(currentSize) / double(allSize) : 1.0;
    // A body longer than listed can push the sum past the total: 12 of 10 bytes reports 1.0, while
    // the text keeps the real figures.
    sink(float(std::clamp(fraction, 0.0, 1.0)),
         Util::ToByteUnitFormat(currentSize) + "M/" + Util::ToByteUnitFormat(allSize) + "M");
}

Routine WebDownloadFilesTask::DoTask() {
    failedList.clear();
    for (std::size_t i = 0; i < updateFiles.size(); ++i) {
        co_await DownloadFile(updateFiles[i]);
        ReportProgress();
    }

    // With 3 retries, a package that keeps failing is tried 4 times in all.
    std::int32_t retries = AppConst::dowloadRetryTimes;
    std::size_t failed = failedList.size();
    while (failed > 0 && retries > 0) {
        Debug::LogWarning("retryTimes = " + std::to_string(retries) + "failedCount" +
                          std::to_string(failed));
        co_await WaitForSeconds(kRetryWaitSeconds);
        // DownloadFile appends to failedList, so the pass walks the old list while the new
        // failures collect in an empty one.
        const auto pass = std::exchange(failedList, {});
        for (const auto& task : pass) {
            co_await DownloadFile(task->fileEntity);
            ReportProgress();
        }
        failed = failedList.size();
        --retries;
    }
    co_await NextFrame{};
}

// Takes the entity by value, so the coroutine owns its copy across every suspension.
Routine WebDownloadFilesTask::DownloadFile(FileEntity entity) {
    const bool verbose = !AppConst::IsProd();
    auto task = std::make_shared<WebDownloadTask>();
    task->Download(entity);
    if (verbose) Debug::Log("DownloadFile start download " + entity.filePath);
    // isDone is already set when Download refused the name or could not send, and then there is
    // nothing to wait for.
    if (!task->isDone) co_await task->Run();
    task->CheckError();
    if (verbose) {
        Debug::Log("WebDownloadFilesTask end download " + entity.filePath +
                   "isError = " + (task->isError ? "True" : "False"));
        if (task->isError) Debug::Log("WebDownloadFilesTask error = " + task->error);
    }
    if (task->isError)
        failedList.push_back(task);
    else
        task->ProcessWrite();
    // downloadSize stays 0 unless the body was written, so a failed attempt adds nothing and a
    // later success counts once.
    currentSize += task->downloadSize;
    // Must follow ProcessWrite, which reads the body from the request released here.
    task->Dispose();
    co_await NextFrame{};
}

}  // namespace reef
