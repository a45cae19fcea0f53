#pragma once
#include "startup/command.h"

namespace reef {

// The command of "DispatchMessage": hands one network event, a (code, buffer) pair, to the
// script function "Network"."OnSocket" through NetScriptHooks::onSocket. Without a script side
// it logs what it would have delivered. A body that is not such a pair is logged and dropped.
class SocketCommand : public ICommand {
public:
    void Execute(const Message& message) override;
};

}  // namespace reef
