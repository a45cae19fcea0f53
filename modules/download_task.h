// One file fetched in up to five byte ranges at once through the engine's web requests, the
// received fragments put in place by a writer on the worker pool. The file is written under
// "<path>.part" and gets its name only once every part arrived whole and was written.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace reef {

class WebRequest;
class DownloadTask;

// Received bytes of one part waiting to be written.
struct WriteData {
    std::int64_t from = 0;     // first byte of the part
    std::int64_t to = 0;       // last byte of the part
    std::int64_t current = 0;  // bytes of the part written before this item
    std::vector<std::string> fragments;
};

// One byte range of a file.
class DownloadSubTask {
public:
    std::shared_ptr<WebRequest> request;
    std::string url;
    std::int64_t from = 0;
    std::int64_t to = -1;  // inclusive; -1 with from 0: the whole file, unranged
    DownloadTask* task = nullptr;
    std::int64_t current = 0;  // bytes of this part received so far
    std::string error;

    bool ranged() const { return to >= from; }
    void Start();

private:
    friend class DownloadTask;
    bool reported_ = false;
};

// Download(url, path) starts it; the owner polls finish, error(), length and current. Main
// thread only, except the writer. Dropping the last reference stops the requests.
class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
public:
    static constexpr std::int64_t SingleDownloadSize = 1048576;
    static constexpr std::int32_t MaxThreadNum = 5;
    static constexpr std::int32_t MaxWriteFailedTimes = 200;
    // Received bytes a file may hold in memory before the main thread waits for its writer.
    static inline std::size_t maxQueuedBytes = 16u << 20;
    // Seconds without a byte of a part (or of the probe's answer) before it fails as timed out.
    static inline int stallTimeout = 30;

    ~DownloadTask();

    std::string url;
    std::string path;
    std::int64_t length = 0;   // from the length probe; 0 when unknown
    std::int64_t current = 0;  // bytes received over all parts
    std::atomic<bool> finish{false};
    std::vector<std::shared_ptr<DownloadSubTask>> subTasks;  // parts still running
    std::atomic<bool> subTaskFinish{false};
    bool isStartSubTask = false;
    std::shared_ptr<WebRequest> request;  // the length probe
    std::vector<std::string> subTaskErrors;
    std::atomic<bool> pathExsit{false};
    std::atomic<bool> abort{false};

    // Null text (empty) on success or while running.
    std::string error() const;
    bool failed() const { return finish && !error().empty(); }

    void Download(std::string url, std::string path);
    // Stops the requests and the writer; the task ends failed with `why` unless it had ended.
    void Stop(std::string why = "the download was stopped");
    // Hands received bytes of a part to the writer (main thread).
    void Write(std::int64_t from, std::int64_t to, std::int64_t current,
               std::vector<std::string> fragments);
    void OnFinish(DownloadSubTask& part);

    // The part ranges of a file: [from, to] inclusive, up to MaxThreadNum.
    static std::vector<std::pair<std::int64_t, std::int64_t>> PartRanges(std::int64_t length);
    std::string temporaryPath() const { return path + ".part"; }

private:
    void Poll();
    void OnProbe();
    void StartSubTasks();
    void SetError(std::string text);
    void ScheduleWriter();
    void Drain();
    // Writes what is left of the item; `written` counts the bytes it wrote.
    bool WriteItem(int& fd, WriteData& item, std::size_t& written);
    void Commit(int fd);

    int pump_ = -1;
    mutable std::mutex mu_;
    std::condition_variable drained_;
    std::deque<WriteData> queue_;
    std::size_t queuedBytes_ = 0;
    bool writerActive_ = false;
    std::string error_;
    int writeFailures_ = 0;     // writer only
    std::size_t unsynced_ = 0;  // writer only
    std::atomic<bool> committed_{false};
};

}  // namespace reef
