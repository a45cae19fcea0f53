/*
 * Sends framed, optionally enciphered payloads to the game server and leaves the socket itself to
 * SocketLink. A send runs on the caller's thread: it copies the current cipher hook, enciphers,
 * frames, then writes through the link. The deciphering hook is handed to the link, which applies
 * it on the receiving side.
 */
#include "net/network_client.h"

#include "core/app_const.h"
#include "log/log.h"
#include "net/framing.h"
#include "net/socket_link.h"

namespace reef {

namespace {
constexpr const char* kNoSocket = "NetworkClient DirectSendMessage m_socket is null...";
}

// MAX_READ is a public variable that can be set without SetRecvMaxSize and its check, so it is
// clamped to at least 1 here.
NetworkClient::NetworkClient()
    : link_(std::make_unique<SocketLink>(
          SocketLink::Options{.sendTimeout = std::chrono::milliseconds(500)},
          std::size_t(std::max(1, MAX_READ.load())))) {}

NetworkClient::~NetworkClient() = default;

void NetworkClient::SetRecvMaxSize(std::int32_t maxSize) {
    if (maxSize < 1) {
        LOG::Error("SetRecvMaxSize: the size must be at least 1, not {0}", maxSize);
        return;
    }
    try {
        link_->SetRecvMaxSize(std::size_t(maxSize));
    } catch (const std::exception& e) {  // no memory for a buffer that large
        LOG::Error("SetRecvMaxSize {0}: {1}", maxSize, e.what());
        return;
    }
    // Set only after the link has taken the size, so a failed allocation leaves the default for
    // later clients unchanged.
    MAX_READ = maxSize;
}

void NetworkClient::SendConnect() {
    ConnectServer(AppConst::SocketAddress, AppConst::SocketPort);
}

void NetworkClient::ConnectServer(const std::string& host, std::int32_t port) {
    link_->Connect(host, port);
}

void NetworkClient::Close() {
    link_->Close();
}

void NetworkClient::SendMessage(ByteBuffer& /*buffer*/) {
    LOG::Error("SendMessage not impl...");
}

void NetworkClient::SendMessageSync(std::string_view bytes) {
    if (!link_->hasSocket()) {
        LOG::Error(kNoSocket);
        return;
    }
    // The shared pointer is copied under the lock and called outside it. SetEncryptFun can then
    // replace the hook during a send without waiting for it or destroying the function being run.
    std::shared_ptr<const EncryptFun> encrypt;
    {
        std::lock_guard lock(hookMutex_);
        encrypt = encryptFun;
    }
    std::string payload;
    try {
        payload = encrypt ? (*encrypt)(bytes) : std::string(bytes);
    } catch (const std::exception& e) {
        LOG::Error(std::string("Socket WriteMessage ex = ") + e.what());
        link_->Abort("");
        return;
    }
    auto frame = EncodeFrame(payload);
    if (!frame) {
        LOG::Error(OversizedPayloadError("NetworkClient.SendMessageSync", payload.size()));
        return;
    }
    // The socket can disappear between the check at the top and this write, so its absence is
    // reported here too.
    if (link_->WriteSync(*frame, false, "Socket WriteMessage ex = ", false) ==
        SocketLink::Sent::NoSocket)
        LOG::Error(kNoSocket);
}

bool NetworkClient::IsConnected() {
    return link_->IsWritable("SocketClient IsConnected err e = ");
}

void NetworkClient::SetEncryptFun(EncryptFun encrypt, EncryptFun decrypt) {
    {
        std::lock_guard lock(hookMutex_);
        // An empty function is stored as a null pointer, so a sender needs just one test to choose
        // plain bytes.
        encryptFun = encrypt ? std::make_shared<const EncryptFun>(std::move(encrypt)) : nullptr;
    }
    link_->SetDecrypt(std::move(decrypt));
}

std::uint64_t NetworkClient::receivedBytes() const {
    return link_->receivedBytes();
}

std::size_t NetworkClient::pendingBytes() const {
    return link_->pendingBytes();
}

}  // namespace reef
