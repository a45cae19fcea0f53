#pragma once
#include <cstdint>
#include <functional>
#include <utility>

namespace reef {

// Front of the shared worker pool for the update tasks.
struct ThreadManager {
    static constexpr std::int32_t Max = 10;
    static constexpr std::int32_t Min = 2;
    // The pool's maximum counts as read by Init, clamped to Min..Max. They do not resize the
    // pool; MaxWorkerThreads caps how many shares the package verifier makes.
    static inline std::int32_t MaxWorkerThreads = 2;
    static inline std::int32_t MaxCompletionPortThreads = 2;

    static void Init();
    // Queues callback(state) on the worker pool and returns at once.
    template <class State>
    static void QueueUserWorkItem(std::function<void(State)> callback, State state) {
        QueueUserWorkItem(
            [cb = std::move(callback), s = std::move(state)]() mutable { cb(std::move(s)); });
    }
    static void QueueUserWorkItem(std::function<void()> work);
};

}  // namespace reef
