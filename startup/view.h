#pragma once
#include <string>

#include "startup/base.h"
#include "startup/message.h"

namespace reef {

// A component that receives the messages it subscribed to (Base::RegisterMessage).
class View : public Base {
public:
    std::string TypeName() const override { return "View"; }
    virtual void OnMessage(const Message& /*message*/) {}
};

// Subscribes to the update-progress messages and ignores them.
class AppView : public View {
public:
    std::string TypeName() const override { return "AppView"; }
    void Awake() override;
};

}  // namespace reef
