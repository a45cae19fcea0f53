/*
 * Reads the worker pool's maximum counts and passes work items on to it.
 */
#include "install/thread_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/debug.h"
#include "engine/io/thread_pool.h"

namespace reef {

void ThreadManager::Init() {
    int workers = 0, completion = 0;
    ThreadPool::GetMaxThreads(workers, completion);
    MaxWorkerThreads = workers;
    MaxCompletionPortThreads = completion;
    // Logged before the clamp, so the log shows the pool's own counts: 64 workers are logged as 64
    // and kept as 10.
    Debug::LogDebug("线程:MaxWorkerThreads=" + std::to_string(workers) +
                    ",MaxCompletionPortThreads=" + std::to_string(completion));
    MaxWorkerThreads = std::clamp(MaxWorkerThreads, Min, Max);
    MaxCompletionPortThreads = std::clamp(MaxCompletionPortThreads, Min, Max);
}

// A refusal is logged and not returned, so the caller cannot tell that the item will not run.
void ThreadManager::QueueUserWorkItem(std::function<void()> work) {
    if (!ThreadPool::QueueUserWorkItem(std::move(work)))
        Debug::LogError("ThreadManager.QueueUserWorkItem: the worker pool refused the work item");
}

}  // namespace reef
