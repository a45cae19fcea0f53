/*
 * Keeps one stream, its write switch and its error state in a shared record behind a mutex.
 * InitLogFile opens the stream, WriteLogToFile formats and writes a line, and OnDestory closes and
 * drops the stream. A failed operation builds its error text under the lock and reports it after
 * the lock is released. The report goes out through the engine log, which leads back to
 * WriteLogToFile, so a per-thread flag breaks that loop.
 */
#include "log/log_to_file.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/debug.h"

namespace reef {

namespace fs = std::filesystem;

namespace {

struct FileState {
    std::mutex lockObj;
    bool m_bWriteToFile = false;
    // Null until a file is opened and again after OnDestory. Writing also needs m_bWriteToFile,
    // which can be off while the stream stays open.
    std::unique_ptr<std::ofstream> streamWriter;
    // A failure has been reported and no write has succeeded since; further failures are quiet.
    bool failureReported = false;
};

// Built on first use, so logging during static initialisation finds a ready record.
FileState& State() {
    static FileState s;
    return s;
}

// Set while this thread reports a file error. The report comes back through the log handler;
// it is not written, so a failing file cannot feed itself.
thread_local bool t_reporting = false;

void Report(const std::string& text) {
    if (t_reporting) return;
    // The destructor clears the flag even when LogError throws; otherwise this thread would never
    // write to the file again.
    struct Guard {
        Guard() { t_reporting = true; }
        ~Guard() { t_reporting = false; }
    } guard;
    Debug::LogError(text);
}

std::string ErrnoText(int e) {
    return e != 0 ? std::generic_category().message(e) : std::string("unknown I/O error");
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buf, n);
}

std::string FormatLine(std::string_view log, int logTag) {
    std::string line;
    // Tag 3 puts "[3]" before the time; tag 0 adds nothing.
    if (logTag >= 1) line = "[" + std::to_string(logTag) + "]";
    line += TimeStamp();
    line += ": ";
    line += log;
    line += '\n';
    return line;
}

// Called under the lock after a failed stream operation; returns the report to send, if any.
std::string NoteFailure(FileState& s, const char* prefix, int err) {
    // Clears the error bits, since a stream in a failed state would refuse every later write even
    // after the cause is gone.
    s.streamWriter->clear();
    if (s.failureReported) return {};
    s.failureReported = true;
    return std::string(prefix) + LogToFile::m_strLogFile + ": " + ErrnoText(err);
}

}  // namespace

void LogToFile::InitLogFile(bool bWrite) {
    auto& s = State();
    std::string error;
    {
        std::lock_guard lock(s.lockObj);
        s.m_bWriteToFile = bWrite;
        // With a file already open only the switch changes, so a repeated call does not truncate
        // the log.
        if (!bWrite || s.streamWriter) return;
        try {
            const fs::path dir = fs::path(Application::persistentDataPath()) / "Log";
            fs::create_directories(dir);
            const fs::path file = dir / "output_log.txt";
            auto stream = std::make_unique<std::ofstream>();
            // Unbuffered: every line goes to the file as one write, and a failed write leaves
            // nothing behind in a buffer.
            stream->rdbuf()->pubsetbuf(nullptr, 0);
            // Reset so that ErrnoText cannot show a stale code from an earlier call.
            errno = 0;
            stream->open(file, std::ios::out | std::ios::trunc | std::ios::binary);
            if (!stream->is_open()) {
                error = file.string() + ": " + ErrnoText(errno);
            } else {
                s.streamWriter = std::move(stream);
                s.failureReported = false;
                m_strLogFile = file.string();
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) {
            // The stream may already be stored when setting the path throws, so both are dropped
            // together.
            s.streamWriter.reset();
            m_strLogFile.clear();
        }
    }
    // Sent outside the lock: the handlers run by the report may call back into this class, and
    // lockObj is not recursive.
    if (!error.empty()) Report("initLogFile errormsg:" + error);
}

void LogToFile::WriteLogToFile(std::string_view log, int logTag) {
    if (t_reporting) return;
    auto& s = State();
    std::string error;
    {
        std::lock_guard lock(s.lockObj);
        if (!s.m_bWriteToFile || m_strLogFile.empty() || !s.streamWriter) return;
        const std::string line = FormatLine(log, logTag);
        errno = 0;
        s.streamWriter->write(line.data(), std::streamsize(line.size()));
        s.streamWriter->flush();
        if (*s.streamWriter) {
            // Re-arms reporting: two failures, a success and another failure give two reports.
            s.failureReported = false;
            return;
        }
        error = NoteFailure(s, "writeLogToFile errormsg:", errno);
    }
    if (!error.empty()) Report(error);
}

void LogToFile::WriteLogToFileFlush(std::string_view log, int logTag) {
    WriteLogToFile(log, logTag);
    FlushLog();
}

void LogToFile::FlushLog() {
    if (t_reporting) return;
    auto& s = State();
    std::string error;
    {
        std::lock_guard lock(s.lockObj);
        if (!s.streamWriter) return;
        errno = 0;
        s.streamWriter->flush();
        if (*s.streamWriter) return;
        error = NoteFailure(s, "FlushLog errormsg:", errno);
    }
    if (!error.empty()) Report(error);
}

// The path and the write switch stay as they are; the null stream alone stops later writes, and
// lets InitLogFile open the file again.
void LogToFile::OnDestory() {
    auto& s = State();
    std::lock_guard lock(s.lockObj);
    if (!s.streamWriter) return;
    s.streamWriter->flush();
    s.streamWriter->close();
    s.streamWriter.reset();
}

bool LogToFile::IsOpen() {
    auto& s = State();
    std::lock_guard lock(s.lockObj);
    return s.streamWriter != nullptr;
}

void LogToFile::ResetForTests() {
    // Called before taking the lock, because OnDestory locks the same mutex.
    OnDestory();
    auto& s = State();
    std::lock_guard lock(s.lockObj);
    s.m_bWriteToFile = false;
    s.failureReported = false;
    m_strLogFile.clear();
}

}  // namespace reef
