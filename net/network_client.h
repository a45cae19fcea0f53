#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "net/i_socket_client.h"

namespace reef {

class SocketLink;

// The game-server client in normal use: one TCP socket (IPv4 or IPv6, the family of the
// host's first address) with its connect, receive and frame decoding on an I/O thread of its
// own, optional cipher hooks, and synchronous framed sends (send time-out 500 ms) on the
// caller's thread. Posts 101 when connected, 104 per message, and at the end of a connection
// exactly one of 102 (failure) or 103 (closed by the server); a local Close posts nothing.
// Destroying it closes the socket and joins the I/O thread.
class NetworkClient : public ISocketClient {
public:
    // Receive size of every client created from now on; SetRecvMaxSize changes it.
    static inline std::atomic<std::int32_t> MAX_READ{8192};

    NetworkClient();
    ~NetworkClient() override;

    void OnInit() override {}
    void OnRemove() override { Close(); }
    // Sets MAX_READ and gives this client a receive buffer of that size. Only before
    // connecting. Sizes below 1 are refused with a logged error.
    void SetRecvMaxSize(std::int32_t maxSize) override;
    // ConnectServer(AppConst::SocketAddress, AppConst::SocketPort).
    void SendConnect() override;
    // Closes the current connection, then resolves `host` and connects on the I/O thread.
    // A host without an address logs "host invalid" and posts 102 without creating a socket.
    void ConnectServer(const std::string& host, std::int32_t port);
    void Close() override;
    // Not offered by this client: logs "SendMessage not impl..." and sends nothing.
    void SendMessage(ByteBuffer& buffer) override;
    // Enciphers `bytes` (when a hook is set), frames and writes them under the lock. Without a
    // socket it logs an error and sends nothing; a payload over 65535 bytes is refused with a
    // logged error and the connection stays; a failed write logs and posts 102.
    void SendMessageSync(std::string_view bytes) override;
    // Whether the socket is writable within 1000 microseconds.
    bool IsConnected() override;
    void SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) override;
    void Update() override {}

    // Bytes received on the current connection, and of those the bytes waiting for the rest of
    // their message. Both are updated once a chunk's messages are queued.
    std::uint64_t receivedBytes() const;
    std::size_t pendingBytes() const;

private:
    std::unique_ptr<SocketLink> link_;
    std::mutex hookMutex_;
    std::shared_ptr<const EncryptFun> encryptFun;
};

}  // namespace reef
