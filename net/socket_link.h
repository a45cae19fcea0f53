#pragma once
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/framing.h"
#include "net/i_socket_client.h"
#include "net/network_manager.h"
#include "net/protocal.h"

namespace reef {

// One TCP connection to the game server, driven by an I/O thread of its own: name resolution,
// connect and receive run there and post their events to the network manager's queue; sends
// run on the caller's thread under the lock. NetworkClient and SocketClient are built on it and
// differ in its options and in their send paths. Internal to the network layer.
//
// Every socket call happens under `m_locker`. Each connection attempt has a generation number;
// closing it, locally or after a failure, moves to the next one, and a completion of an older
// generation does nothing. So an attempt posts at most one of 101 / 102 / 103, the messages of
// a connection come between its 101 and its end, and a local Close posts nothing.
//
// Each receive is sized to the room left in the network manager's queue; with no room the
// reader waits (no receive is pending, so the peer's sends back up in TCP) until the manager
// wakes it.
class SocketLink : private QueueWaiter {
public:
    struct Options {
        std::chrono::milliseconds sendTimeout{500};
        bool noDelay = false;
        // How a failed resolution is reported: true logs "host invalid" (no address) or
        // "ConnectServer" + text; false logs "OnConnect asr" + text. Both post 102.
        bool reportHostInvalid = true;
        bool decoderAtStart = true;  // false: no receive buffers until SetDecoder(true)
    };

    SocketLink(Options options, std::size_t recvSize);
    // Closes the connection and joins the I/O thread.
    ~SocketLink();
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;

    // Closes the current connection, then resolves and connects on the I/O thread.
    void Connect(std::string host, std::int32_t port);
    // Shuts the socket down and closes it; nothing is posted.
    void Close();
    // Ends the current connection, if there is a socket, as a failure: 102 with `text`.
    void Abort(const std::string& text);

    bool hasSocket();
    // The connect completed and the connection has not ended.
    bool connected();

    enum class Sent { Ok, NoSocket, Failed };
    // Writes the whole frame under the lock, waiting at most the send time-out. NoSocket: no
    // socket (or, with requireConnected, no completed connect); nothing is logged. A failure
    // logs errorPrefix + the cause as an error and disconnects with kind Exception (102) and
    // the cause as text when causeAsText, no text otherwise.
    Sent WriteSync(std::string_view frame, bool requireConnected, const std::string& errorPrefix,
                   bool causeAsText);
    // WriteSync(frame, true, errorPrefix, true) on the I/O thread, after the writes queued
    // before it.
    void WriteAsync(std::string frame, std::string errorPrefix);

    // Whether the socket can be written within 1000 microseconds; false without a socket. A
    // failing poll logs errorPrefix + the cause.
    bool IsWritable(const std::string& errorPrefix);

    // A new receive buffer of that size for the next receive.
    void SetRecvMaxSize(std::size_t size);
    void SetDecrypt(EncryptFun decrypt);
    // Creates (on) or drops (off) the accumulation buffer. Data received without one is a
    // failure (102).
    void SetDecoder(bool on);

    // Bytes received on the current connection, and of those the bytes kept for the next chunk.
    // Both are updated after the chunk's messages were posted.
    std::uint64_t receivedBytes() const { return received_.load(); }
    std::size_t pendingBytes() const { return pending_.load(); }

private:
    using tcp = asio::ip::tcp;
    using SocketPtr = std::shared_ptr<tcp::socket>;
    using Buffer = std::shared_ptr<std::vector<char>>;

    void Resolve(const std::string& host, std::int32_t port, std::uint64_t gen);
    void ConnectNext(std::uint64_t gen, SocketPtr socket,
                     std::shared_ptr<std::vector<tcp::endpoint>> endpoints, std::size_t index);
    void OnConnect(std::uint64_t gen, SocketPtr socket,
                   std::shared_ptr<std::vector<tcp::endpoint>> endpoints, std::size_t index,
                   const asio::error_code& ec);
    // Starts the next receive, or waits for room in the queue.
    void StartReceiveLocked(std::uint64_t gen, const SocketPtr& socket);
    // Any thread, under the queue lock: Resume on the I/O thread.
    void Wake() override;
    void Resume();
    void OnRead(std::uint64_t gen, const SocketPtr& socket, Buffer buffer, asio::error_code ec,
                std::size_t n);
    // Ends attempt `gen` if it is still current: closes, posts 103 (Disconnect) or 102
    // (Exception) and logs the warning. False when the attempt was already over.
    bool Disconnect(std::uint64_t gen, DisType kind, const std::string& text);
    // Ends the current attempt: next generation, socket shut down, closed and dropped. Returns
    // a close error to log, or an empty text.
    std::string CloseLocked();
    static void LogCloseError(const std::string& error);

    const Options options_;
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;

    std::mutex m_locker;  // guards everything below, and every call on a socket
    SocketPtr m_socket;
    bool connected_ = false;
    bool waiting_ = false;  // for room in the queue, in attempt gen_ (no receive is pending)
    std::uint64_t gen_ = 0;
    Buffer byteBuffer;
    std::shared_ptr<FrameDecoder> memStream;
    std::shared_ptr<const EncryptFun> decryptFun;

    std::atomic<std::uint64_t> received_{0};
    std::atomic<std::size_t> pending_{0};
    std::vector<FrameCut> cuts_;  // I/O thread only: where the messages of a chunk lie

    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace reef
