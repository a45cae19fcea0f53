#include "net/network_manager.h"

#include "crypto/u_encrypt.h"
#include "log/log.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/network_client.h"
#include "net/socket_client.h"
#include "startup/app_facade.h"
#include "startup/noti_const.h"

namespace reef {

void NetworkManager::InitNet(std::int32_t clientType) {
    std::unique_ptr<ISocketClient> client;
    if (clientType == 1)
        client = std::make_unique<SocketClient>();
    else
        client = std::make_unique<NetworkClient>();
    socket = std::move(client);
    socket->OnInit();
}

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
    if (socket) socket->SendMessageSync(buffer.ToBytes());
}

bool NetworkManager::IsConnected() {
    return socket && socket->IsConnected();
}

void NetworkManager::AddEvent(std::int32_t _event, std::shared_ptr<ByteBuffer> data) {
    std::lock_guard lock(m_lockObject);
    mEvents.push_back(Queued{{_event, std::move(data)}, nullptr});
    ++mEventCount;
}

void NetworkManager::AddMessages(std::shared_ptr<MessageBatch> batch) {
    if (!batch || batch->buffers.empty()) return;
    std::lock_guard lock(m_lockObject);
    mEventCount += batch->buffers.size();
    mEvents.push_back(Queued{{Protocal::Message, nullptr}, std::move(batch)});
}

std::vector<NetEvent> NetworkManager::TakeEvents() {
    std::vector<Queued> taken;
    std::size_t count;
    {
        std::lock_guard lock(m_lockObject);
        taken.swap(mEvents);
        count = mEventCount;
        mEventCount = 0;
    }
    // A batch becomes one event per buffer here, on the taking thread, so the I/O thread
    // queues a whole chunk at the cost of one entry.
    std::vector<NetEvent> out;
    out.reserve(count);
    for (auto& q : taken) {
        if (!q.batch) {
            out.push_back(std::move(q.event));
            continue;
        }
        for (auto& b : q.batch->buffers)
            out.emplace_back(Protocal::Message, std::shared_ptr<ByteBuffer>(q.batch, &b));
    }
    return out;
}

void NetworkManager::Unload() {
    if (NetScriptHooks::unload) NetScriptHooks::unload();
}

void NetworkManager::Update() {
    if (socket) socket->Update();
    for (auto& event : TakeEvents()) {
        try {
            facade().SendMessageCommand(NotiConst::DISPATCH_MESSAGE, event);
        } catch (const std::exception& e) {
            LOG::Error("NetworkManager: the handler of event {0} failed: {1}", event.first,
                       e.what());
        }
    }
}

void NetworkManager::OnDestroy() {
    if (socket) {
        socket->OnRemove();
        socket.reset();
    }
    LOG::Log("~NetworkManager was destroy");
}

}  // namespace reef
