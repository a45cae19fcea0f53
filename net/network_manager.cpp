/*
 * Passes connection calls on to one socket client and holds the queue between the threads that
 * receive and the main loop. Clients add single events or whole message batches under
 * m_lockObject; Update takes them out one by one and dispatches them within a frame budget. The
 * queue also slows its readers: ReceiveRoom tells a reader how much it may receive, remembers it
 * when the answer is zero, and taking events wakes it once the load has fallen to the low marks.
 * InitNet has to come first, since without a client the forwarding calls do nothing.
 */
#include "net/network_manager.h"

#include <algorithm>

#include "crypto/u_encrypt.h"
#include "engine/base/error.h"
#include "engine/core/time.h"
#include "log/log.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/network_client.h"
#include "net/socket_client.h"
#include "startup/app_facade.h"
#include "startup/noti_const.h"

namespace reef {

// Type 1 selects SocketClient, any other value NetworkClient. The new client is built before the
// old one is released, and events already queued stay queued.
void NetworkManager::InitNet(std::int32_t clientType) {
    std::unique_ptr<ISocketClient> client;
    if (clientType == 1)
        client = std::make_unique<SocketClient>();
    else
        client = std::make_unique<NetworkClient>();
    socket = std::move(client);
    socket->OnInit();
}

// The hooks go to the present client only; after another InitNet they must be set again. The first
// lambda enciphers outgoing payloads, the second deciphers incoming ones.
void NetworkManager::SetDesEncryptFun() {
    if (!socket) return;
    socket->SetEncryptFun([](std::string_view d) { return UEncrypt::DESEncryptByBytes(d); },
                          [](std::string_view d) { return UEncrypt::DESDecryptByBytes(d); });
}

void NetworkManager::ClearEncryptFun() {
    if (socket) socket->SetEncryptFun(nullptr, nullptr);
}

void NetworkManager::SetRecvMaxSize(std::int32_t maxSize) {
    if (socket) socket->SetRecvMaxSize(maxSize);
}

void NetworkManager::SendConnect() {
    if (socket) socket->SendConnect();
}

void NetworkManager::Close() {
    if (socket) socket->Close();
}

void NetworkManager::SendMessage(ByteBuffer& buffer) {
    if (socket) socket->SendMessage(buffer);
}

void NetworkManager::SendMessageSync(std::string_view bytes) {
    if (socket) socket->SendMessageSync(bytes);
}

void NetworkManager::SendBufferMessageSync(ByteBuffer& buffer) {
    // Sends the whole content whatever the read position, and leaves the buffer unchanged.
    if (socket) socket->SendMessageSync(buffer.ToBytes());
}

bool NetworkManager::IsConnected() {
    return socket && socket->IsConnected();
}

void NetworkManager::SetQueueLimits(const QueueLimits& limits) {
    // The low marks lie below the maxima so that a stopped reader resumes after a real drop in
    // load, not after each event taken.
    if (limits.maxEvents <= 2 || limits.lowEvents >= limits.maxEvents ||
        limits.lowBytes >= limits.maxBytes)
        throw Error(
            "NetworkManager.SetQueueLimits: the limits need 2 < maxEvents, "
            "lowEvents < maxEvents and lowBytes < maxBytes");
    std::lock_guard lock(m_lockObject);
    mLimits = limits;
    // New limits may already let a waiting reader go on, so it need not wait for the next take.
    WakeLocked();
}

NetworkManager::QueueLimits NetworkManager::queueLimits() {
    std::lock_guard lock(m_lockObject);
    return mLimits;
}

NetworkManager::QueueLoad NetworkManager::queueLoad() {
    std::lock_guard lock(m_lockObject);
    QueueLoad load = mLoad;
    load.events = mEventCount;
    load.bytes = mByteCount;
    return load;
}

void NetworkManager::ResetQueuePeak() {
    std::lock_guard lock(m_lockObject);
    // Peaks restart from the present load, not from zero, because what is still queued counts.
    mLoad.peakEvents = mEventCount;
    mLoad.peakBytes = mByteCount;
    mLoad.readerWaits = 0;
}

void NetworkManager::NoteLoadLocked() {
    mLoad.peakEvents = std::max(mLoad.peakEvents, mEventCount);
    mLoad.peakBytes = std::max(mLoad.peakBytes, mByteCount);
}

void NetworkManager::AddEvent(std::int32_t _event, std::shared_ptr<ByteBuffer> data) {
    // Read before data is moved into the queue entry below. The limits are not checked here: they
    // bind readers through ReceiveRoom, so an end-of-connection event always gets in.
    const std::size_t bytes = data ? data->size() : 0;
    std::lock_guard lock(m_lockObject);
    mEvents.push_back(Queued{{_event, std::move(data)}, nullptr, bytes});
    ++mEventCount;
    mByteCount += bytes;
    NoteLoadLocked();
}

void NetworkManager::AddMessages(std::shared_ptr<MessageBatch> batch) {
    // An empty batch must not be queued, as PopLocked takes buffers[0] without looking.
    if (!batch || batch->buffers.empty()) return;
    const std::size_t bytes = batch->wireBytes;
    std::lock_guard lock(m_lockObject);
    // A batch is one entry in mEvents but counts as one event per buffer, so mEventCount, not
    // mEvents.size(), is the number of events.
    mEventCount += batch->buffers.size();
    mByteCount += bytes;
    mEvents.push_back(Queued{{Protocal::Message, nullptr}, std::move(batch), bytes});
    NoteLoadLocked();
}

// Needs the lock held and a non-empty queue.
void NetworkManager::PopLocked(NetEvent& out) {
    Queued& front = mEvents.front();
    --mEventCount;
    if (!front.batch) {
        out = std::move(front.event);
    } else {
        // One event per buffer, each keeping the whole batch alive.
        out = NetEvent(Protocal::Message, std::shared_ptr<ByteBuffer>(
                                              front.batch, &front.batch->buffers[mFrontTaken]));
        // The batch stays in front until its last buffer is taken. With 3 buffers, mFrontTaken
        // goes 1, 2, then 3, which resets it to 0 and removes the entry; only then are the batch's
        // bytes subtracted.
        if (++mFrontTaken < front.batch->buffers.size()) return;
        mFrontTaken = 0;
    }
    mByteCount -= front.bytes;
    mEvents.pop_front();
}

void NetworkManager::WakeLocked() {
    if (mWaiters.empty()) return;
    // Both counts must be at or below their low marks, but an empty queue wakes readers
    // regardless. Each waiter is woken once and has to ask ReceiveRoom again to be listed anew.
    if (mEventCount > 0 && (mEventCount > mLimits.lowEvents || mByteCount > mLimits.lowBytes))
        return;
    for (QueueWaiter* w : mWaiters) w->Wake();
    mWaiters.clear();
}

std::optional<NetEvent> NetworkManager::TakeEvent() {
    std::lock_guard lock(m_lockObject);
    if (mEvents.empty()) return std::nullopt;
    NetEvent out;
    PopLocked(out);
    WakeLocked();
    return out;
}

std::vector<NetEvent> NetworkManager::TakeEvents(std::size_t max) {
    std::lock_guard lock(m_lockObject);
    // Sized by the event count, so PopLocked never meets an empty queue, even when a batch is
    // taken only in part.
    std::vector<NetEvent> out(std::min(max, mEventCount));
    for (auto& e : out) PopLocked(e);
    WakeLocked();
    return out;
}

std::size_t NetworkManager::ReceiveRoom(std::size_t want, std::size_t pending,
                                        QueueWaiter* waiter) {
    std::lock_guard lock(m_lockObject);
    if (mEventCount == 0) return want;  // a reader never waits for an empty queue
    // A receive of r bytes completes at most 1 + r / 2 messages (each takes 2 bytes or more,
    // and the pending bytes start one message at most) of at most pending + r wire bytes; one
    // event stays free for the end of the connection.
    std::size_t room = want;
    // The inner min keeps the unsigned subtraction from wrapping when the queue is already over
    // its limit.
    const std::size_t events = mLimits.maxEvents - std::min(mLimits.maxEvents, mEventCount);
    // With 10 events free the room is 16 bytes: at most 1 + 16 / 2 = 9 messages, leaving one
    // place.
    room = std::min(room, events > 2 ? 2 * (events - 2) : 0);
    const std::size_t used = mByteCount + pending;
    room = std::min(room, mLimits.maxBytes > used ? mLimits.maxBytes - used : 0);
    if (room == 0 && waiter) {
        ++mLoad.readerWaits;
        // Listed once however often it asks, while readerWaits counts every refusal.
        if (std::find(mWaiters.begin(), mWaiters.end(), waiter) == mWaiters.end())
            mWaiters.push_back(waiter);
        // Already drained that far (limits changed meanwhile): the next take wakes it.
    }
    return room;
}

// The list holds plain pointers, so a waiter must be cancelled before it is destroyed. Wake runs
// under the same lock, so none can follow once this returns.
void NetworkManager::CancelWait(QueueWaiter* waiter) {
    std::lock_guard lock(m_lockObject);
    std::erase(mWaiters, waiter);
}

void NetworkManager::Unload() {
    if (NetScriptHooks::unload) NetScriptHooks::unload();
}

void NetworkManager::Dispatch(NetEvent& event) {
    // A failing handler is logged and costs only its own event; the rest of the frame's events
    // still go out.
    try {
        AppFacade::Instance().SendMessageCommand(NotiConst::DISPATCH_MESSAGE, event);
    } catch (const std::exception& e) {
        LOG::Error("NetworkManager: the handler of event {0} failed: {1}", event.first, e.what());
    }
}

void NetworkManager::Update() {
    if (socket) socket->Update();
    // A copy, so a handler that changes frameBudget affects the next frame, not this loop.
    const DispatchBudget budget = frameBudget;
    Clock& clock = Time::clock();
    const double start = clock.Now();
    for (std::size_t n = 0; n < budget.events; ++n) {
        // Taken singly, so the lock is free while the handler runs and whatever the budget leaves
        // over stays queued in order.
        auto event = TakeEvent();
        if (!event) break;
        Dispatch(*event);
        // Checked after the dispatch, so a slow handler or a zero time budget still lets one event
        // through per frame, provided budget.events is at least 1.
        if (clock.Now() - start >= budget.seconds) break;
    }
}

void NetworkManager::OnDestroy() {
    if (socket) {
        // The client is told to shut down before it is released; later forwarding calls find no
        // socket and do nothing.
        socket->OnRemove();
        socket.reset();
    }
    LOG::Log("~NetworkManager was destroy");
}

}  // namespace reef
