#pragma once
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace reef {

// The coordinator side of work split across the worker pool. The task's routine registers each
// sub-task with Add before queueing it; a sub-task checks isStop before it starts and, when it
// ends, reports through Finish on its worker thread, which merges its result under the lock and
// sets finish once no sub-task is left. The routine polls finish once per frame.
class SubTasks {
public:
    std::atomic<bool> isStop{false};
    std::atomic<bool> finish{false};

    void Add(int id) {
        std::lock_guard lock(mu_);
        pending_.push_back(id);
        finish = false;
    }
    // Runs merge() under the owner's lock, then removes the sub-task.
    template <class Merge>
    void Finish(int id, Merge&& merge) {
        std::lock_guard lock(mu_);
        merge();
        pending_.erase(std::remove(pending_.begin(), pending_.end(), id), pending_.end());
        if (pending_.empty()) finish = true;
    }
    std::size_t pendingCount() const {
        std::lock_guard lock(mu_);
        return pending_.size();
    }

private:
    mutable std::mutex mu_;
    std::vector<int> pending_;
};

}  // namespace reef
