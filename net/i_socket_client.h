#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace reef {

class ByteBuffer;

// A message transform installed on a connection: the enciphering hook (each outgoing payload)
// or the deciphering hook (each incoming payload). It may run on the socket's I/O thread and
// may throw reef::Error, which the client turns into a logged error and a lost connection.
using EncryptFun = std::function<std::string(std::string_view)>;

// The game-server connection as the network manager drives it. No operation throws: every
// failure is logged and ends, where a connection is involved, in one posted event.
class ISocketClient {
public:
    virtual ~ISocketClient() = default;

    virtual void OnInit() = 0;
    virtual void OnRemove() = 0;
    virtual void SetRecvMaxSize(std::int32_t maxSize) = 0;
    virtual void SendConnect() = 0;
    virtual void Close() = 0;
    virtual void SendMessage(ByteBuffer& buffer) = 0;
    virtual void SendMessageSync(std::string_view bytes) = 0;
    virtual bool IsConnected() = 0;
    // Either hook may be empty (none).
    virtual void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) = 0;
    virtual void Update() = 0;
};

}  // namespace reef
