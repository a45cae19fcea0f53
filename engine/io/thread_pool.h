#pragma once
#include <cstddef>
#include <functional>

namespace reef {

// The process-wide worker pool. Threads start lazily, one per queued item that finds no idle
// worker, up to the maximum worker count; idle workers wait for work. At most the maximum
// number of items run at once (lowering the maximum lets running items finish and holds back
// the rest). The queue has no bound and items run in an unspecified order.
//
// Defaults: max(2, hardware threads) workers and as many completion threads. The completion
// count is recorded only (there are no I/O completion threads); it exists because callers read
// both counts.
//
// An exception escaping an item is logged with Debug::LogException; the worker goes on.
class ThreadPool {
public:
    static void GetMaxThreads(int& workerThreads, int& completionPortThreads);
    // False (and no change) when either value is below 1.
    static bool SetMaxThreads(int workerThreads, int completionPortThreads);

    // Queues `work`; false for an empty function or once the process is exiting.
    static bool QueueUserWorkItem(std::function<void()> work);

    // Runs everything queued (including work queued meanwhile) and joins every worker. The pool
    // starts again when used again. Not allowed from a work item (logged, returns at once).
    // Also runs at process exit.
    static void Shutdown();

    static std::size_t pendingCount();  // queued, not started
    static int busyCount();             // items running now
    static int threadCount();           // worker threads alive
};

}  // namespace reef
