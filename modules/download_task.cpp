#include "modules/download_task.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "install/thread_manager.h"

namespace reef {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLocked = "该文件无法写入,可能已经被锁定了";
constexpr long kConnectTimeoutMs = 20000;
constexpr std::size_t kWritebackBytes = 8u << 20;

std::string RangeText(std::int64_t from, std::int64_t to) {
    return "bytes " + std::to_string(from) + "-" + std::to_string(to);
}

// A decimal without sign; nullopt for anything else.
std::optional<std::int64_t> ParseCount(std::string_view text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

// "bytes a-b/total" or "bytes */total": the three numbers (a and b -1 for "*"); total -1 for
// "*"; nullopt when malformed.
struct ContentRange {
    std::int64_t first = -1, last = -1, total = -1;
};
std::optional<ContentRange> ParseContentRange(std::string_view v) {
    if (!v.starts_with("bytes ")) return std::nullopt;
    v.remove_prefix(6);
    const auto slash = v.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    ContentRange r;
    const std::string_view span = v.substr(0, slash), total = v.substr(slash + 1);
    if (total != "*") {
        auto t = ParseCount(total);
        if (!t) return std::nullopt;
        r.total = *t;
    }
    if (span != "*") {
        const auto dash = span.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        auto a = ParseCount(span.substr(0, dash)), b = ParseCount(span.substr(dash + 1));
        if (!a || !b) return std::nullopt;
        r.first = *a;
        r.last = *b;
    }
    return r;
}

std::string RequestFailure(const WebRequest& r) {
    return r.error().empty() ? WebRequestResultName(r.result()) : r.error();
}

// The length probe keeps nothing: its first byte ends it.
class ProbeReceiver final : public DownloadHandler {
public:
    bool ReceiveData(const char*, std::size_t) override { return false; }
    std::string refusal() const override { return "length probe"; }
};

// Streams one part to its task, refusing answers that do not fit the range.
class PartReceiver final : public DownloadHandler {
public:
    explicit PartReceiver(DownloadSubTask& part) : part_(part) {}

    bool ReceiveData(const char* data, std::size_t n) override {
        Check();
        const std::int64_t size = part_.to - part_.from + 1;
        if (part_.ranged() && part_.current + std::int64_t(n) > size)
            throw Error("the server sent more than the " + std::to_string(size) + " bytes of " +
                        RangeText(part_.from, part_.to));
        std::vector<std::string> fragments;
        fragments.emplace_back(data, n);
        part_.task->Write(part_.from, part_.to, part_.current, std::move(fragments));
        part_.current += std::int64_t(n);
        return true;
    }
    void CompleteContent() override {
        Check();
        const std::int64_t size = part_.to - part_.from + 1;
        if (part_.ranged() && part_.current != size)
            throw Error("the server sent " + std::to_string(part_.current) + " of the " +
                        std::to_string(size) + " bytes of " + RangeText(part_.from, part_.to));
    }

private:
    void Check() {
        if (checked_) return;
        checked_ = true;
        const WebRequest& r = *part_.request;
        const long code = r.responseCode();
        if (!part_.ranged()) {
            if (code < 200 || code >= 300) throw Error("HTTP " + std::to_string(code));
            return;
        }
        const std::string range = RangeText(part_.from, part_.to);
        if (code != 206)
            throw Error("the server answered " + range + " with HTTP " + std::to_string(code) +
                        ", not 206");
        const std::string header = r.GetResponseHeader("content-range");
        const auto cr = ParseContentRange(header);
        if (!cr || cr->first != part_.from || cr->last != part_.to ||
            cr->total != part_.task->length)
            throw Error("the server answered " + range + "/" + std::to_string(part_.task->length) +
                        " with Content-Range \"" + header + "\"");
    }

    DownloadSubTask& part_;
    bool checked_ = false;
};

}  // namespace

void DownloadSubTask::Start() {
    request = WebRequest::Get(url);
    request->connectTimeoutMs = kConnectTimeoutMs;
    request->stallTimeout = DownloadTask::stallTimeout;
    if (ranged())
        request->SetRequestHeader("Range",
                                  "bytes=" + std::to_string(from) + "-" + std::to_string(to));
    request->SetRequestHeader("Cache-Control", "no-cache");
    request->SetDownloadHandler(std::make_shared<PartReceiver>(*this));
    request->SendWebRequest();
}

DownloadTask::~DownloadTask() {
    if (pump_ >= 0) Loop::RemoveFramePump(pump_);
    abort = true;
}

std::string DownloadTask::error() const {
    std::lock_guard lock(mu_);
    return error_;
}

void DownloadTask::SetError(std::string text) {
    std::lock_guard lock(mu_);
    if (error_.empty()) error_ = std::move(text);
}

std::vector<std::pair<std::int64_t, std::int64_t>> DownloadTask::PartRanges(std::int64_t length) {
    if (length <= 0) return {{0, -1}};
    std::int64_t count = length / SingleDownloadSize;
    if (count <= 0) count = 1;
    if (count > MaxThreadNum) count = MaxThreadNum;
    const std::int64_t size = length / count;
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::int64_t i = 0; i < count; ++i)
        out.emplace_back(i * size, i + 1 == count ? length - 1 : (i + 1) * size - 1);
    return out;
}

void DownloadTask::Download(std::string url_, std::string path_) {
    url = std::move(url_);
    path = std::move(path_);
    try {
        request = WebRequest::Get(url);
        request->connectTimeoutMs = kConnectTimeoutMs;
        request->stallTimeout = stallTimeout;
        request->SetRequestHeader("Range", "bytes=0-0");
        request->SetRequestHeader("Cache-Control", "no-cache");
        request->SetDownloadHandler(std::make_shared<ProbeReceiver>());
        request->SendWebRequest();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("下载文件失败:") + e.what());
        SetError(e.what());
        finish = true;
        return;
    }
    pump_ = Loop::AddFramePump([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Poll();
    });
}

void DownloadTask::Poll() {
    auto keep = shared_from_this();
    if (!isStartSubTask) {
        if (request && request->isDone()) OnProbe();
    } else {
        for (auto parts = subTasks; auto& p : parts)
            if (!p->reported_ && p->request->isDone()) OnFinish(*p);
        // The writer gave up: the parts still running are of no use.
        if (finish && !subTasks.empty()) {
            for (auto& p : subTasks) p->request->Abort();
            subTasks.clear();
        }
    }
    if ((finish || subTaskFinish) && pump_ >= 0) {
        Loop::RemoveFramePump(pump_);
        pump_ = -1;
    }
}

void DownloadTask::OnProbe() {
    const WebRequest& r = *request;
    const long code = r.responseCode();
    std::optional<std::int64_t> total;
    const auto cr = ParseContentRange(r.GetResponseHeader("content-range"));
    if (code == 206 || code == 416) {
        if (cr && cr->total >= 0)
            total = cr->total;
        else if (code == 206)
            total = 0;  // length unknown
    } else if (code >= 200 && code < 300) {
        total = ParseCount(r.GetResponseHeader("content-length")).value_or(0);
    }
    if (!total) {
        SetError(code == 0 ? RequestFailure(r) : "HTTP " + std::to_string(code));
        finish = true;
        Debug::LogError("error = " + error() + ", isStartSubTask = False");
        request.reset();
        return;
    }
    length = *total;
    request.reset();
    try {
        StartSubTasks();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("下载文件失败:") + e.what());
        SetError(e.what());
        for (auto& p : subTasks)
            if (p->request) p->request->Abort();
        subTasks.clear();
        subTaskFinish = true;
        ScheduleWriter();
    }
}

void DownloadTask::StartSubTasks() {
    isStartSubTask = true;
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(temporaryPath(), ec);
    if (fs::exists(temporaryPath(), ec)) Debug::LogError("文件不应该存在了!!!!!!!!!!!!!" + path);
    for (auto [from, to] : PartRanges(length)) {
        auto part = std::make_shared<DownloadSubTask>();
        part->url = url;
        part->from = from;
        part->to = to;
        part->task = this;
        subTasks.push_back(part);
        part->Start();
    }
}

void DownloadTask::OnFinish(DownloadSubTask& part) {
    part.reported_ = true;
    if (part.request->result() != WebRequestResult::Success)
        part.error = RequestFailure(*part.request);
    if (!part.error.empty()) subTaskErrors.push_back(part.error);
    std::erase_if(subTasks, [&](const auto& p) { return p.get() == &part; });
    if (!subTasks.empty()) return;
    std::string all;
    for (const std::string& e : subTaskErrors)
        if (!e.empty()) all += e + "\n";
    if (!all.empty()) SetError(all);
    subTaskFinish = true;
    ScheduleWriter();
}

void DownloadTask::Stop(std::string why) {
    if (request) request->Abort();
    request.reset();
    for (auto& p : subTasks) p->request->Abort();
    subTasks.clear();
    {
        std::lock_guard lock(mu_);
        if (!finish && error_.empty()) error_ = std::move(why);
        finish = true;
        abort = true;
        queue_.clear();
        queuedBytes_ = 0;
    }
    drained_.notify_all();
    subTaskFinish = true;
    if (pump_ >= 0) Loop::RemoveFramePump(pump_);
    pump_ = -1;
}

void DownloadTask::Write(std::int64_t from, std::int64_t to, std::int64_t current_,
                         std::vector<std::string> fragments) {
    std::size_t n = 0;
    for (const std::string& f : fragments) n += f.size();
    current += std::int64_t(n);
    {
        std::lock_guard lock(mu_);
        if (finish) return;
        queue_.push_back(WriteData{from, to, current_, std::move(fragments)});
        queuedBytes_ += n;
    }
    ScheduleWriter();
    // Memory stays bounded when the disk is slower than the network.
    std::unique_lock lock(mu_);
    while (queuedBytes_ > maxQueuedBytes && !finish)
        if (drained_.wait_for(lock, std::chrono::seconds(5)) == std::cv_status::timeout) break;
}

void DownloadTask::ScheduleWriter() {
    {
        std::lock_guard lock(mu_);
        if (writerActive_) return;
        writerActive_ = true;
    }
    ThreadManager::QueueUserWorkItem([self = shared_from_this()] { self->Drain(); });
}

void DownloadTask::Drain() {
    int fd = -1;
    for (;;) {
        WriteData* item = nullptr;
        bool done = false;
        {
            std::lock_guard lock(mu_);
            if (abort || finish) {
                abort = false;
                writerActive_ = false;
                break;
            }
            if (!queue_.empty()) {
                item = &queue_.front();  // only this writer pops; pushes keep references valid
            } else {
                done = subTaskFinish;
                if (!done) {
                    writerActive_ = false;
                    break;
                }
            }
        }
        if (done) {
            Commit(fd);
            fd = -1;
            std::lock_guard lock(mu_);
            writerActive_ = false;
            break;
        }
        std::size_t written = 0;
        const bool ok = WriteItem(fd, *item, written);
        {
            std::lock_guard lock(mu_);
            queuedBytes_ -= std::min(written, queuedBytes_);
            if (ok) queue_.pop_front();
        }
        drained_.notify_all();
        if (ok) continue;
        if (++writeFailures_ > MaxWriteFailedTimes) {
            Debug::LogError(kLocked);
            std::lock_guard lock(mu_);
            if (error_.empty()) error_ = kLocked;
            queue_.clear();
            queuedBytes_ = 0;
            finish = true;
            abort = false;
            writerActive_ = false;
            drained_.notify_all();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd >= 0) ::close(fd);
}

bool DownloadTask::WriteItem(int& fd, WriteData& item, std::size_t& written) {
    try {
        if (fd < 0) {
            if (!pathExsit) {
                const fs::path dir = fs::path(path).parent_path();
                if (!dir.empty()) fs::create_directories(dir);
                pathExsit = true;
            }
            fd = ::open(temporaryPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) throw Error(temporaryPath() + ": " + std::strerror(errno));
        }
        std::int64_t at = item.from + item.current;
        for (std::string& f : item.fragments) {
            std::size_t done = 0;
            while (done < f.size()) {
                const ssize_t w = ::pwrite(fd, f.data() + done, f.size() - done, off_t(at));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throw Error(temporaryPath() + ": " + std::strerror(errno));
                }
                done += std::size_t(w);
                at += w;
            }
            // Written: a retry after a later fragment's failure starts past it.
            item.current += std::int64_t(f.size());
            written += f.size();
            // Writeback starts as the file grows, so the final sync has little left to wait for.
            unsynced_ += f.size();
            if (unsynced_ >= kWritebackBytes) {
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                unsynced_ = 0;
            }
            f.clear();
            f.shrink_to_fit();
        }
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("写入失败:") + e.what());
        if (fd >= 0) ::close(fd);
        fd = -1;
        return false;
    }
}

void DownloadTask::Commit(int fd) {
    // The file gets its name only when every part arrived whole and is on disk.
    std::string failure;
    if (error().empty()) {
        try {
            if (fd < 0) {
                fs::path dir = fs::path(path).parent_path();
                if (!dir.empty()) fs::create_directories(dir);
                fd = ::open(temporaryPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) throw Error(temporaryPath() + ": " + std::strerror(errno));
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0) throw Error(temporaryPath() + ": " + std::strerror(errno));
            if (length > 0 && st.st_size != length)
                throw Error(path + " has " + std::to_string(st.st_size) + " of " +
                            std::to_string(length) + " bytes");
            if (::fsync(fd) != 0) throw Error(temporaryPath() + ": " + std::strerror(errno));
            ::close(fd);
            fd = -1;
            fs::rename(temporaryPath(), path);
            committed_ = true;
        } catch (const std::exception& e) {
            failure = e.what();
            Debug::LogError(std::string("写入失败:") + failure);
        }
    }
    if (fd >= 0) ::close(fd);
    std::lock_guard lock(mu_);
    if (!failure.empty() && error_.empty()) error_ = failure;
    finish = true;
    drained_.notify_all();
}

}  // namespace reef
