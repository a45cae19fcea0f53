#pragma once
#include <functional>
#include <memory>

namespace reef {

class ByteBuffer;

// Where the network layer meets the scripts. The script host sets both; empty means there is
// no script side (SocketCommand then only logs what it would have delivered, Unload does
// nothing). Main thread only.
struct NetScriptHooks {
    // "Network"."OnSocket"(code, buffer); the buffer is null for the codes 101 to 103.
    static inline std::function<void(int code, std::shared_ptr<ByteBuffer> buffer)> onSocket;
    // "Network"."Unload"(), called without logging when the script lacks it.
    static inline std::function<void()> unload;
};

}  // namespace reef
