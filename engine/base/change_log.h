#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace reef {

// Changes in a tree, logged by depth, for caches that must know whether anything at a node or
// above it changed since they were filled: a node checked at time t and depth d is still right
// unless a change at depth d or less came after t (a change elsewhere at such a depth counts
// too, which only costs a check). Entries whose answer a later change gives are dropped, so
// times and depths both rise along the log, the first entry after t has the smallest depth of
// all changes after t, and the log never holds more entries than the tree has levels.
class DepthChangeLog {
public:
    std::uint64_t now() const { return time_; }
    void Record(int depth) {
        ++time_;
        while (!log_.empty() && log_.back().depth >= depth) log_.pop_back();
        log_.push_back({time_, depth});
    }
    bool ChangedSince(std::uint64_t t, int depth) const {
        auto it = std::upper_bound(log_.begin(), log_.end(), t,
                                   [](std::uint64_t v, const Change& c) { return v < c.time; });
        return it != log_.end() && it->depth <= depth;
    }
    void Clear() { log_.clear(); }

private:
    struct Change {
        std::uint64_t time;
        int depth;
    };
    std::uint64_t time_ = 0;
    std::vector<Change> log_;
};

}  // namespace reef
