#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/i_socket_client.h"
#include "net/protocal.h"
#include "startup/manager.h"

namespace reef {

class ByteBuffer;

// A socket reader that stopped taking in data because the event queue was full. Wake is called
// under the queue lock once the main thread has drained the queue to the low-water mark; it must
// only hand the work to the reader's own thread (post to its io_context).
class QueueWaiter {
public:
    virtual void Wake() = 0;

protected:
    ~QueueWaiter() = default;
};

// How much of the network event queue one frame dispatches.
struct NetDispatchBudget {
    std::size_t events = 4096;  // events dispatched per frame at most
    double seconds = 0.008;     // a frame stops dispatching once it has spent this long
};

// Bounds of the network event queue (see NetworkManager).
struct NetQueueLimits {
    std::size_t maxEvents = 65536;
    std::size_t maxBytes = 4 << 20;  // wire bytes of the queued messages
    // Readers waiting for room start again when both are reached.
    std::size_t lowEvents = 16384;
    std::size_t lowBytes = 1 << 20;
};

// What the network event queue holds, and has held.
struct NetQueueLoad {
    std::size_t events = 0, bytes = 0;
    std::size_t peakEvents = 0, peakBytes = 0;
    std::uint64_t readerWaits = 0;
};

// The "NetworkManager": the scripts' door to the game-server connection. It owns the socket
// client, forwards connect, send and close requests to it (each does nothing before InitNet),
// installs or removes the session cipher, and each frame hands the events the client posted
// from its I/O thread to the command bus as "DispatchMessage" with the pair (code, buffer), in
// posting order.
//
// The event queue is process-wide and never cleared: events posted while no frame runs are
// delivered in a later frame, in order.
//
// Bounds. A frame dispatches at most frameBudget.events events and stops early once it has
// spent frameBudget.seconds (read on the engine clock after each event); the rest stays queued,
// in order, for the next frames. The socket readers stop receiving (TCP back-pressure: the next
// receive is not started) while the queue has no room for another receive, and start again once
// the frames have drained it to the low-water marks. A receive is sized to the room left, so
// the messages the readers queue never take the queue past maxEvents events (one left for the
// connection's end) or maxBytes wire bytes; an empty queue always takes a full receive, so a
// receive larger than the room (SetRecvMaxSize) or a message larger than maxBytes still passes.
// Connection events and events added through AddEvent are always queued.
//
// AddEvent, AddMessages, ReceiveRoom, CancelWait and queueLoad may be called from any thread;
// everything else is main-thread only.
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

    using DispatchBudget = NetDispatchBudget;
    using QueueLimits = NetQueueLimits;
    using QueueLoad = NetQueueLoad;

    // Main thread.
    static inline DispatchBudget frameBudget;

    // Throws reef::Error unless 2 < maxEvents, lowEvents < maxEvents and lowBytes < maxBytes.
    static void SetQueueLimits(const QueueLimits& limits);
    static QueueLimits queueLimits();

    // What the queue holds now, the most it has held since ResetQueuePeak, and how often a
    // reader stopped for room.
    static QueueLoad queueLoad();
    static void ResetQueuePeak();

    // Appends the event under the queue lock. Any thread.
    static void AddEvent(std::int32_t _event, std::shared_ptr<ByteBuffer> data);
    // Appends one 104 event per buffer of the batch, in order; the batch counts
    // batch->wireBytes bytes until its last message is taken. Any thread.
    static void AddMessages(std::shared_ptr<MessageBatch> batch);
    // The next event, in order; none when the queue is empty.
    static std::optional<NetEvent> TakeEvent();
    // Takes up to `max` events out, in order (tests and benchmarks drain the queue with it).
    static std::vector<NetEvent> TakeEvents(std::size_t max = SIZE_MAX);

    // For a socket reader about to receive up to `want` bytes while `pending` received bytes
    // wait for the rest of their message: how many it may receive now. 0 means none, and then
    // `waiter` (when given) is woken once the queue has drained to the low-water marks.
    static std::size_t ReceiveRoom(std::size_t want, std::size_t pending, QueueWaiter* waiter);
    // Forgets a waiter; after it returns the waiter is not woken any more.
    static void CancelWait(QueueWaiter* waiter);

    // Calls the script's "Network"."Unload" when there is one (NetScriptHooks::unload).
    void Unload();

    // The client's Update, then the dispatch of the queued events within frameBudget. An event
    // whose handler throws is logged and the following ones are still delivered.
    void Update() override;
    // The client's OnRemove (closing the connection); the client is destroyed, which joins its
    // I/O thread.
    void OnDestroy() override;

private:
    // One queued event, or a batch of messages (event 104 per buffer).
    struct Queued {
        NetEvent event;
        std::shared_ptr<MessageBatch> batch;
        std::size_t bytes = 0;
    };
    static void Dispatch(NetEvent& event);
    // Under m_lockObject: moves the front event to `out`.
    static void PopLocked(NetEvent& out);
    static void NoteLoadLocked();
    // Under m_lockObject: wakes the waiting readers once the queue is at the low-water marks.
    static void WakeLocked();

    static inline std::mutex m_lockObject;  // guards everything below
    static inline std::deque<Queued> mEvents;
    static inline std::size_t mFrontTaken = 0;  // messages already taken of the front batch
    static inline std::size_t mEventCount = 0;  // events in mEvents, batches counted out
    static inline std::size_t mByteCount = 0;
    static inline QueueLimits mLimits;
    static inline QueueLoad mLoad;  // peaks and waits; events and bytes are filled in on reading
    static inline std::vector<QueueWaiter*> mWaiters;
};

}  // namespace reef
