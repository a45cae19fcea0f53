/*
 * Adds framing, checks and log texts on top of a SocketLink, which owns the socket and its I/O
 * thread. OnInit has to run before data can be received, since it creates the link's frame
 * decoder. Outgoing messages pass through EncodeFrame and are written on the calling thread by
 * SendMessageSync, on the I/O thread by SendMessage. Received messages do not come back through
 * this class: the link posts them to NetworkManager's queue.
 */
#include "net/socket_client.h"

#include "core/app_const.h"
#include "log/log.h"
#include "net/byte_buffer.h"
#include "net/framing.h"
#include "net/network_client.h"
#include "net/socket_link.h"

namespace reef {

namespace {
constexpr const char* kSyncNoClient =
    "SocketClient SendMessageSync clinet is null or not connected...";
}

// The receive time-out of 1000 ms that the client object also carries applies to blocking
// reads only; every read here is asynchronous.
SocketClient::SocketClient()
    : link_(std::make_unique<SocketLink>(
          SocketLink::Options{.sendTimeout = std::chrono::milliseconds(1000),
                              .noDelay = true,
                              .reportHostInvalid = false,
                              .decoderAtStart = false},
          std::size_t(std::max(1, NetworkClient::MAX_READ.load())))) {}

// Defined here, where SocketLink is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
SocketClient::~SocketClient() = default;

void SocketClient::OnInit() {
    link_->SetDecoder(true);
}

void SocketClient::OnRemove() {
    // Closing first makes later read completions stale, so none of them finds the decoder missing
    // and reports a failed connection.
    link_->Close();
    link_->SetDecoder(false);
}

void SocketClient::SetRecvMaxSize(std::int32_t maxSize) {
    if (maxSize < 1) {
        LOG::Error("SetRecvMaxSize: the size must be at least 1, not {0}", maxSize);
        return;
    }
    // The link's buffer is replaced before MAX_READ, which sizes the buffers of clients made
    // later. If the allocation throws, both keep their old values.
    try {
        link_->SetRecvMaxSize(std::size_t(maxSize));
    } catch (const std::exception& e) {  // no memory for a buffer that large
        LOG::Error("SetRecvMaxSize {0}: {1}", maxSize, e.what());
        return;
    }
    NetworkClient::MAX_READ = maxSize;
}

void SocketClient::SendConnect() {
    ConnectServer(AppConst::SocketAddress, AppConst::SocketPort);
}

void SocketClient::ConnectServer(const std::string& host, std::int32_t port) {
    if (link_->hasSocket()) LOG::Log("SocketClient ConnectServer client is not null");
    link_->Connect(host, port);
}

void SocketClient::Close() {
    link_->Close();
}

void SocketClient::SendMessage(ByteBuffer& buffer) {
    if (!link_->hasSocket()) {
        LOG::Error("SocketClient SendMessage clinet is null...");
        return;
    }
    try {
        std::string bytes = buffer.ToBytes();
        auto frame = EncodeFrame(bytes);
        if (!frame)
            LOG::Error(OversizedPayloadError("SocketClient.SendMessage", bytes.size()));
        else if (!link_->connected())
            LOG::Error("WriteMessage client.connected----->>false");
        else
            link_->WriteAsync(std::move(*frame), "OnWrite--->>>");
        // The frame is a copy, so the buffer can be closed while the write still waits for the I/O
        // thread. It is closed as well when the payload was too long or the link was not
        // connected.
        buffer.Close();
    } catch (const std::exception& e) {  // a closed buffer
        LOG::Error(std::string("SocketClient SendMessage: ") + e.what());
    }
}

void SocketClient::SendMessageSync(std::string_view bytes) {
    if (!link_->connected()) {
        LOG::Error(kSyncNoClient);
        return;
    }
    auto frame = EncodeFrame(bytes);
    if (!frame) {
        LOG::Error(OversizedPayloadError("SocketClient.SendMessageSync", bytes.size()));
        return;
    }
    // The connection can end between the check above and this call, so WriteSync checks again
    // under the link's lock. Sent::Failed needs no message here, because the link has logged it.
    if (link_->WriteSync(*frame, true, "Socket SendMessageSync ex = ", true) ==
        SocketLink::Sent::NoSocket)
        LOG::Error(kSyncNoClient);
}

bool SocketClient::IsConnected() {
    return link_->IsWritable("SocketClient IsConnected err e = ");
}

void SocketClient::SetEncryptFun(EncryptFun, EncryptFun) {
    LOG::Error("Not Impl....");
}

std::uint64_t SocketClient::receivedBytes() const {
    return link_->receivedBytes();
}

}  // namespace reef
