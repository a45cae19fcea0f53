#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <variant>

#include "engine/core/component.h"

namespace reef {

// The process-wide main-thread action queue. Any thread may enqueue; the queued actions run in
// order on the main thread at the component's next per-frame step, until the queue is empty.
class MainThreadDispatcher : public Component {
public:
    std::string TypeName() const override { return "MainThreadDispatcher"; }

    static void Enqueue(std::function<void()> action);
    // A routine is started on the dispatcher's object when its turn comes.
    static void Enqueue(Routine routine);
    static std::size_t pendingCount();
    // Drops everything queued (tests).
    static void Clear();

    void Update() override;

private:
    using Item = std::variant<std::function<void()>, Routine>;
    static std::mutex& mutex();
    static std::deque<Item>& queue();
};

}  // namespace reef
