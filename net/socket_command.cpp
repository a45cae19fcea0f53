/*
 * Takes the network event out of a command-bus message and passes its code and buffer to the
 * script hook, or logs it when no hook is set.
 */
#include "net/socket_command.h"

#include "log/log.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/protocal.h"

namespace reef {

void SocketCommand::Execute(const Message& message) {
    // The pointer form of any_cast gives null for another type instead of throwing.
    const auto* event = std::any_cast<NetEvent>(&message.Body());
    if (!event) {
        LOG::Error("SocketCommand: the body of {0} is not a (code, buffer) pair", message.Name());
        return;
    }
    if (NetScriptHooks::onSocket) {
        // The buffer is null for events without data, such as Protocal::Connect, so the hook has
        // to accept null.
        NetScriptHooks::onSocket(event->first, event->second);
    } else if (event->second) {
        LOG::Log("SocketCommand: no script handler for event {0} ({1} bytes)", event->first,
                 event->second->buffLen);
    } else {
        LOG::Log("SocketCommand: no script handler for event {0}", event->first);
    }
}

}  // namespace reef
