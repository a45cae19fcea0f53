#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/debug.h"

namespace reef::test {

// Records engine-log messages while alive: those logged on the main thread (the default), or
// those of every thread. Safe to read while other threads log.
class LogRecorder {
public:
    enum class From { MainThread, AnyThread };
    struct Entry {
        LogType type;
        std::string message;
        std::string stack = {};

        // The message, then its stack trace on the next line when it has one.
        std::string WithStack() const { return stack.empty() ? message : message + "\n" + stack; }
    };

    explicit LogRecorder(From from = From::MainThread) {
        auto record = [this](const std::string& m, const std::string& stack, LogType t) {
            std::lock_guard lock(mutex_);
            entries_.push_back({t, m, stack});
        };
        id_ = from == From::MainThread ? Debug::AddMainThreadListener(record)
                                       : Debug::AddAnyThreadListener(record);
    }
    ~LogRecorder() { Debug::RemoveListener(id_); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // The messages of one type, in order.
    std::vector<std::string> Of(LogType type) const {
        std::vector<std::string> out;
        std::lock_guard lock(mutex_);
        for (auto& e : entries_)
            if (e.type == type) out.push_back(e.message);
        return out;
    }
    std::vector<std::string> Errors() const { return Of(LogType::Error); }
    std::vector<std::string> Warnings() const { return Of(LogType::Warning); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) out.push_back(e.message);
        return out;
    }
    // Every message with its type, in order (for Pair matchers).
    std::vector<std::pair<LogType, std::string>> TypedMessages() const {
        std::vector<std::pair<LogType, std::string>> out;
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) out.emplace_back(e.type, e.message);
        return out;
    }
    // How many messages contain the fragment.
    std::size_t Count(std::string_view fragment) const {
        std::size_t n = 0;
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) n += e.message.find(fragment) != std::string::npos;
        return n;
    }
    bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int id_ = 0;
};

}  // namespace reef::test
