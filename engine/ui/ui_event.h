#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace reef {

// A control's event (a button's onClick, a slider's onValueChanged, ...): a list of listeners
// called in the order they were added. Invoke calls the listeners present when it starts; one
// added or removed meanwhile takes effect from the next Invoke. An exception from a listener
// propagates to the caller of Invoke (the event system catches and logs it). Main thread only.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id (> 0) for RemoveListener.
    int AddListener(Listener l) {
        listeners_.push_back({next_, std::make_shared<Listener>(std::move(l))});
        return next_++;
    }
    bool RemoveListener(int id) {
        return std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }) > 0;
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return int(listeners_.size()); }

    void Invoke(Args... args) {
        if (listeners_.empty()) return;
        auto snapshot = listeners_;
        for (auto& e : snapshot)
            if (*e.fn) (*e.fn)(args...);
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> listeners_;
    int next_ = 1;
};

}  // namespace reef
