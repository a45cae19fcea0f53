#include "engine/io/thread_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"

namespace reef {

namespace {

thread_local bool t_onWorker = false;

int DefaultMax() {
    return std::max(2, int(std::thread::hardware_concurrency()));
}

// Never destroyed: workers may still touch it while other statics go away at exit. The exit
// hook joins them first.
struct Pool {
    std::mutex mu;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;  // started since the last join
    int alive = 0;                     // workers that have not left their loop
    int busy = 0;
    int maxWorkers = DefaultMax();
    int maxCompletion = DefaultMax();
    bool stopping = false;  // a shutdown is draining
    bool exiting = false;   // the process is exiting: no new work
    std::mutex shutdownMu;  // one shutdown at a time

    void Worker() {
        t_onWorker = true;
        std::unique_lock lock(mu);
        while (true) {
            wake.wait(lock, [&] {
                return (!queue.empty() && busy < maxWorkers) || (stopping && queue.empty());
            });
            if (queue.empty()) break;  // stopping, and nothing left
            auto work = std::move(queue.front());
            queue.pop_front();
            ++busy;
            lock.unlock();
            Run(work);
            work = nullptr;  // captured state dies outside the lock
            lock.lock();
            --busy;
            if (!queue.empty())
                wake.notify_one();  // a slot under the maximum is free again
            else if (stopping)
                wake.notify_all();  // workers held back by the maximum may leave now
        }
        --alive;
    }

    static void Run(std::function<void()>& work) {
        try {
            work();
        } catch (...) {
            Debug::LogException("ThreadPool work item: " + ExceptionText(std::current_exception()));
        }
    }

    // With `mu` held: start workers for queued items that no idle worker will take. Returns the
    // failure to log once `mu` is released (a log listener may queue work).
    std::string SpawnLocked() {
        while (alive<maxWorkers&& int(queue.size())> alive - busy) {
            try {
                threads.emplace_back([this] { Worker(); });
            } catch (const std::system_error& e) {  // out of threads: the live ones go on
                return std::string("ThreadPool: cannot start a worker: ") + e.what();
            }
            ++alive;
        }
        return {};
    }

    void Drain(bool atExit) {
        std::lock_guard serial(shutdownMu);
        while (true) {
            std::vector<std::thread> joining;
            {
                std::lock_guard lock(mu);
                if (atExit) exiting = true;
                if (threads.empty()) {
                    stopping = false;
                    return;
                }
                stopping = true;
                joining.swap(threads);
            }
            wake.notify_all();
            for (auto& t : joining) {
                if (t.get_id() == std::this_thread::get_id())
                    t.detach();  // exit() called from a work item
                else
                    t.join();
            }
        }
    }
};

Pool& pool() {
    static Pool* p = [] {
        // Touch the engine log first so that its state is destroyed after the exit hook has
        // joined the workers (listener ids start at 1: nothing is removed).
        Debug::RemoveListener(0);
        auto* created = new Pool;
        std::atexit([] { pool().Drain(true); });
        return created;
    }();
    return *p;
}

}  // namespace

void ThreadPool::GetMaxThreads(int& workerThreads, int& completionPortThreads) {
    auto& p = pool();
    std::lock_guard lock(p.mu);
    workerThreads = p.maxWorkers;
    completionPortThreads = p.maxCompletion;
}

bool ThreadPool::SetMaxThreads(int workerThreads, int completionPortThreads) {
    if (workerThreads < 1 || completionPortThreads < 1) return false;
    auto& p = pool();
    std::string failure;
    {
        std::lock_guard lock(p.mu);
        p.maxWorkers = workerThreads;
        p.maxCompletion = completionPortThreads;
        failure = p.SpawnLocked();
    }
    p.wake.notify_all();
    if (!failure.empty()) Debug::LogError(failure);
    return true;
}

bool ThreadPool::QueueUserWorkItem(std::function<void()> work) {
    if (!work) return false;
    auto& p = pool();
    std::string failure;
    {
        std::lock_guard lock(p.mu);
        if (p.exiting) return false;
        p.queue.push_back(std::move(work));
        failure = p.SpawnLocked();
    }
    p.wake.notify_one();
    if (!failure.empty()) Debug::LogError(failure);
    return true;
}

void ThreadPool::Shutdown() {
    if (t_onWorker) {
        Debug::LogError("ThreadPool.Shutdown called from a work item; ignored");
        return;
    }
    pool().Drain(false);
}

std::size_t ThreadPool::pendingCount() {
    auto& p = pool();
    std::lock_guard lock(p.mu);
    return p.queue.size();
}

int ThreadPool::busyCount() {
    auto& p = pool();
    std::lock_guard lock(p.mu);
    return p.busy;
}

int ThreadPool::threadCount() {
    auto& p = pool();
    std::lock_guard lock(p.mu);
    return p.alive;
}

}  // namespace reef
