#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace reef {

// Numbering of the engine's log types as the host's log handler sees them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType t);

using LogListener =
    std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

// The engine log. Two subscriptions: main-thread listeners hear messages logged on the main
// thread (called on it); any-thread listeners hear every message, on the thread that logged it.
class Debug {
public:
    static void Log(std::string_view message) { Write(LogType::Log, message); }
    // A plain message of the host's own chatter: written like Log, echoed only with Echo::All.
    static void LogDebug(std::string_view message);
    static void LogWarning(std::string_view message) { Write(LogType::Warning, message); }
    static void LogError(std::string_view message) { Write(LogType::Error, message); }
    static void LogException(std::string_view message, std::string_view stackTrace = {}) {
        Write(LogType::Exception, message, stackTrace);
    }
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    static int AddMainThreadListener(LogListener l);
    static int AddAnyThreadListener(LogListener l);
    static void RemoveListener(int id);
    static void RemoveAllListeners();

    // Echo of messages to stderr (the desktop console), from errors only up to every message
    // (Info: all but LogDebug's); off by default.
    enum class Echo { Off, Errors, Warnings, Info, All };
    static void SetEcho(Echo e);
    // Called just before each echoed message, on the thread that logs it (a console line drawn
    // in place is cleared there); an empty function removes it.
    static void SetBeforeEcho(std::function<void()> hook);
};

// The engine's main thread: the thread that runs frames, scripts and the prefs store.
class MainThread {
public:
    static bool IsCurrent();
    static std::thread::id Id();
    // Makes the calling thread the main thread (the runner and tests call it first).
    static void Claim();
};

}  // namespace reef
