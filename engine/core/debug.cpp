/*
 * Delivers log messages to stderr and to registered callbacks. The functions share one registry,
 * whose listener list and hook are guarded by a mutex; a write copies them under the lock and
 * calls them after releasing it, so a callback can log or change listeners without deadlocking.
 * Thread-local state links calls on the same thread: the debug mark and the nesting depth.
 */
#include "engine/core/debug.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace reef {

const char* LogTypeName(LogType t) {
    switch (t) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "?";
}

namespace {
struct Listener {
    int id;
    bool anyThread;
    // Shared with the snapshots taken in Write, so a listener removed during delivery stays alive
    // until that delivery ends.
    std::shared_ptr<LogListener> fn;
};

struct Registry {
    std::mutex mu;
    std::vector<Listener> listeners;
    int nextId = 1;
    std::atomic<Debug::Echo> echo{Debug::Echo::Off};
    std::shared_ptr<const std::function<void()>> beforeEcho;  // under mu
};

// Built on first use, so logging from another file's static initialiser finds a constructed
// registry.
Registry& Reg() {
    static Registry r;
    return r;
}

std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

// A listener that logs re-enters Write; bound the depth so that no loop can overflow the stack.
thread_local int t_depth = 0;
thread_local bool t_debug = false;  // the message being written is LogDebug's
constexpr int kMaxDepth = 4;

int Add(LogListener l, bool anyThread) {
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    int id = r.nextId++;
    r.listeners.push_back({id, anyThread, std::make_shared<LogListener>(std::move(l))});
    return id;
}
}  // namespace

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& r = Reg();
    const bool debug = std::exchange(t_debug, false);  // listeners that log write their own
    const Echo echo = r.echo.load(std::memory_order_relaxed);
    // The lowest echo level that prints this message. With Echo::Warnings, a Log needs Info and is
    // skipped, while an Assert needs Errors and is printed.
    const Echo needed = debug                      ? Echo::All
                        : type == LogType::Log     ? Echo::Info
                        : type == LogType::Warning ? Echo::Warnings
                                                   : Echo::Errors;
    if (echo != Echo::Off && echo >= needed) {
        std::shared_ptr<const std::function<void()>> before;
        {
            std::lock_guard lock(r.mu);
            before = r.beforeEcho;
        }
        if (before) (*before)();
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), int(message.size()), message.data());
    }
    // The outermost call sees 0, so listeners run for up to four nested writes; a fifth is echoed
    // at most.
    if (t_depth >= kMaxDepth) return;
    std::vector<Listener> snapshot;
    {
        std::lock_guard lock(r.mu);
        // A listener added during delivery misses this message, and one removed during it still
        // gets it.
        snapshot = r.listeners;
    }
    if (snapshot.empty()) return;
    const bool onMain = MainThread::IsCurrent();
    const std::string msg(message), stack(stackTrace);
    ++t_depth;
    for (auto& l : snapshot) {
        if (l.anyThread || onMain) (*l.fn)(msg, stack, type);
    }
    --t_depth;
}

void Debug::LogDebug(std::string_view message) {
    t_debug = true;
    Write(LogType::Log, message);
}

int Debug::AddMainThreadListener(LogListener l) {
    return Add(std::move(l), false);
}
int Debug::AddAnyThreadListener(LogListener l) {
    return Add(std::move(l), true);
}

void Debug::RemoveListener(int id) {
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    std::erase_if(r.listeners, [id](const Listener& l) { return l.id == id; });
}

void Debug::RemoveAllListeners() {
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    // nextId is left alone, so an id from before the clear cannot match a listener added later.
    r.listeners.clear();
}

void Debug::SetBeforeEcho(std::function<void()> hook) {
    auto& r = Reg();
    // An empty hook is stored as null, which Write tests before calling.
    auto fn = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    std::lock_guard lock(r.mu);
    r.beforeEcho = std::move(fn);
}

void Debug::SetEcho(Echo e) {
    Reg().echo = e;
}

bool MainThread::IsCurrent() {
    return std::this_thread::get_id() == g_mainThread.load();
}
std::thread::id MainThread::Id() {
    return g_mainThread.load();
}
void MainThread::Claim() {
    g_mainThread = std::this_thread::get_id();
}

}  // namespace reef
