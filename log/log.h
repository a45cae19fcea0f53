#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/debug.h"
#include "log/composite_format.h"

namespace reef {

// The host's logging facade. Log/Warn/Error take a composite format string ("{0}", "{1}", ...)
// and its arguments and hand the text to the engine log; they are silent when the environment
// is "PROD" (IsSilent). RegLogHander subscribes to the engine log so that every engine message,
// from any thread, lands once in the log file (LogToFile).
struct LOG {
    // A level sink: one of the engine's plain, warning and error log calls.
    using LogFunction = void (*)(std::string_view);

    // Whether the log file is written.
    static inline bool m_isSaveLog = true;
    // The thread that registered the handler.
    static inline std::atomic<std::thread::id> mainThreadId{};
    // Shows the diagnostics dialog; empty until the overlay installs itself. It may be called
    // on any thread that logs.
    static inline std::function<void(const std::string&)> assertDialogHook;

    static void RegLogHander(bool isSaveLog);

    // Pushed down by the settings record whenever its "Environment" or "showAssertDialog"
    // changes (AppConst::PushLogFlags): silent in production, the dialog for errors. Atomics,
    // as every thread that logs reads them.
    static void SetFlags(bool silent, bool dialog) {
        silent_.store(silent, std::memory_order_relaxed);
        dialog_.store(dialog, std::memory_order_relaxed);
    }
    static bool IsSilent() { return silent_.load(std::memory_order_relaxed); }
    static bool DialogEnabled() { return dialog_.load(std::memory_order_relaxed); }

    // Without arguments the text is passed unchanged, braces included. Log is the host's own
    // chatter (Debug::LogDebug: on the console only at the debug level); the scripts' LOG.Log
    // is a plain message.
    template <class... Args>
    static void Log(std::string_view str, const Args&... args) {
        Emit(&Debug::LogDebug, str, args...);
    }
    template <class... Args>
    static void Warn(std::string_view str, const Args&... args) {
        Emit(&Debug::LogWarning, str, args...);
    }
    template <class... Args>
    static void Error(std::string_view str, const Args&... args) {
        Emit(&Debug::LogError, str, args...);
    }
    template <class... Args>
    static void Assert(bool condition, std::string_view str, const Args&... args) {
        if (!condition) Emit(&Debug::LogError, str, args...);
    }

    static bool IsOnMainThread();
    static void FlushLog();
    static void OnDestory();

    // Unsubscribes from the engine log, closes the file and restores the defaults (tests).
    static void ResetForTests();

private:
    static inline std::atomic<bool> silent_{false};
    static inline std::atomic<bool> dialog_{false};

    template <class... Args>
    static void Emit(LogFunction sink, std::string_view str, const Args&... args) {
        if (IsSilent()) return;
        if constexpr (sizeof...(Args) == 0) {
            sink(str);
        } else {
            sink(FormatComposite(str, {ToFormatArg(args)...}));
        }
    }
};

}  // namespace reef
