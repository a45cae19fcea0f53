#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/i_socket_client.h"

namespace reef {

class SocketLink;

// The alternative game-server client (client type 1). It frames, posts and logs like
// NetworkClient, except that: Nagle's algorithm is off and sends time out after 1000 ms; its
// receive buffers exist only between OnInit and OnRemove; cipher hooks are not supported
// (SetEncryptFun logs "Not Impl...."); SendMessage writes a buffer asynchronously on the I/O
// thread and closes the buffer; sends need a completed connect. Name resolution failures are
// reported as "OnConnect asr" + cause, with 102. A failed asynchronous write, after which part
// of a frame may be on the wire, ends the connection (102).
class SocketClient : public ISocketClient {
public:
    SocketClient();
    ~SocketClient() override;

    void OnInit() override;
    void OnRemove() override;
    void SetRecvMaxSize(std::int32_t maxSize) override;
    void SendConnect() override;
    // An existing connection logs "SocketClient ConnectServer client is not null" and is closed.
    void ConnectServer(const std::string& host, std::int32_t port);
    void Close() override;
    void SendMessage(ByteBuffer& buffer) override;
    void SendMessageSync(std::string_view bytes) override;
    bool IsConnected() override;
    void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) override;
    void Update() override {}

    std::uint64_t receivedBytes() const;

private:
    std::unique_ptr<SocketLink> link_;
};

}  // namespace reef
