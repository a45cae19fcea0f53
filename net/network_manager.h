#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/i_socket_client.h"
#include "net/protocal.h"
#include "startup/manager.h"

namespace reef {

class ByteBuffer;

// The "NetworkManager": the scripts' door to the game-server connection. It owns the socket
// client, forwards connect, send and close requests to it (each does nothing before InitNet),
// installs or removes the session cipher, and once per frame hands every event the client
// posted from its I/O thread to the command bus as "DispatchMessage" with the pair (code,
// buffer), in posting order.
//
// The event queue is process-wide and never cleared: events posted while no frame runs are
// delivered at the next frame. AddEvent may be called from any thread; everything else is
// main-thread only.
class NetworkManager : public Manager {
public:
    using EncryptFun = reef::EncryptFun;

    std::string TypeName() const override { return "NetworkManager"; }

    // The current client, or none before InitNet.
    std::unique_ptr<ISocketClient> socket;

    void OnInit() {}
    // A SocketClient for client type 1, a NetworkClient for every other value, then its
    // OnInit. A client already there is replaced; destroying it closes its connection without
    // posting anything.
    void InitNet(std::int32_t clientType);
    // Session DES (UEncrypt::DESEncryptByBytes out, DESDecryptByBytes in) on the client.
    void SetDesEncryptFun();
    void ClearEncryptFun();
    void SetRecvMaxSize(std::int32_t maxSize);
    void SendConnect();
    void Close();
    void SendMessage(ByteBuffer& buffer);
    void SendMessageSync(std::string_view bytes);
    // SendMessageSync(buffer.ToBytes()): how scripts send a message built in a ByteBuffer.
    void SendBufferMessageSync(ByteBuffer& buffer);
    bool IsConnected();

    // Appends the event under the queue lock. Any thread.
    static void AddEvent(std::int32_t _event, std::shared_ptr<ByteBuffer> data);
    // Appends one 104 event per buffer of the batch, in order. Any thread.
    static void AddMessages(std::shared_ptr<MessageBatch> batch);
    // Takes every queued event out, in order (the frame step; tests and benchmarks drain it).
    static std::vector<NetEvent> TakeEvents();

    // Calls the script's "Network"."Unload" when there is one (NetScriptHooks::unload).
    void Unload();

    // The client's Update, then the dispatch of the queued events. An event whose handler
    // throws is logged and the following ones are still delivered.
    void Update() override;
    // The client's OnRemove (closing the connection); the client is destroyed, which joins its
    // I/O thread.
    void OnDestroy() override;

private:
    // One queued event, or a batch of messages (event 104 per buffer).
    struct Queued {
        NetEvent event;
        std::shared_ptr<MessageBatch> batch;
    };
    static inline std::mutex m_lockObject;
    static inline std::vector<Queued> mEvents;
    static inline std::size_t mEventCount = 0;  // events in mEvents, batches counted out
};

}  // namespace reef
