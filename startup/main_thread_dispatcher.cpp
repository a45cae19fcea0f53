/*
 * Collects callables and routines from other threads in one static queue and runs them from Update
 * on the main thread. A single static mutex guards each access to the queue, so every dispatcher
 * instance drains the same items. Update takes one item at a time, first in first out, running
 * callables directly and handing routines to StartCoroutine.
 */
#include "startup/main_thread_dispatcher.h"

#include "log/log.h"

namespace reef {

std::mutex& MainThreadDispatcher::mutex() {
    static std::mutex m;
    return m;
}

std::deque<MainThreadDispatcher::Item>& MainThreadDispatcher::queue() {
    static std::deque<Item> q;
    return q;
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    std::lock_guard lock(mutex());
    queue().emplace_back(std::move(action));
}

void MainThreadDispatcher::Enqueue(Routine routine) {
    std::lock_guard lock(mutex());
    queue().emplace_back(std::move(routine));
}

std::size_t MainThreadDispatcher::pendingCount() {
    std::lock_guard lock(mutex());
    return queue().size();
}

void MainThreadDispatcher::Clear() {
    std::lock_guard lock(mutex());
    queue().clear();
}

void MainThreadDispatcher::Update() {
    // Actions run outside the lock, so an action may enqueue more; those run in this pass too.
    for (;;) {
        Item item;
        {
            // The lock covers only the take; std::mutex is not recursive, so an action that calls
            // Enqueue while it was held would deadlock.
            std::lock_guard lock(mutex());
            if (queue().empty()) return;
            item = std::move(queue().front());
            queue().pop_front();
        }
        if (auto* action = std::get_if<std::function<void()>>(&item)) {
            try {
                (*action)();
            } catch (const std::exception& e) {
                LOG::Error(std::string("MainThreadDispatcher action failed: ") + e.what());
            }
        } else {
            StartCoroutine(std::move(std::get<Routine>(item)));
        }
    }
}

}  // namespace reef
