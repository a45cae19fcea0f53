#include "tools/dev_game_server.h"

#include <array>
#include <asio.hpp>
#include <deque>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "crypto/u_encrypt.h"
#include "engine/base/error.h"
#include "net/byte_buffer.h"
#include "net/framing.h"

namespace reef {

namespace {

using asio::ip::tcp;

constexpr std::size_t kBurstHeader = 6;  // Short command, Int index
constexpr std::int32_t kMaxBurstCount = 100000000;
constexpr std::size_t kWriteBatch = 64 * 1024;  // bytes gathered into one write

std::string Describe(const tcp::endpoint& ep) {
    const auto a = ep.address();
    return (a.is_v6() ? "[" + a.to_string() + "]" : a.to_string()) + ":" +
           std::to_string(ep.port());
}

}  // namespace

const char* DevGameServer::ProtocolText() {
    return "Every message is a frame: the payload length as 2 bytes, big-endian, then the\n"
           "payload. With --des-key every payload is DES-ECB (PKCS#7 padding) with that key,\n"
           "both ways. Values inside a payload use the ByteBuffer encodings: Short = unsigned\n"
           "16-bit little-endian, Int = signed 32-bit little-endian; a text is a Short byte\n"
           "count followed by its UTF-8 bytes. The first Short of a request is its command:\n"
           "\n"
           "  command         request after the command   reply\n"
           "  1 echo          any bytes                   the request payload as it came\n"
           "  2 burst         Int count, Int size         `count` (0 to 100000000) messages of\n"
           "                                              `size` bytes (6 to 65535, less with\n"
           "                                              DES: it must fit a frame enciphered):\n"
           "                                              Short 2, Int index (0, 1, ...), then\n"
           "                                              filler, byte k = (index + k) mod 256\n"
           "  3 close-after   Int n (0 or more)           none; the server sends n more\n"
           "                                              messages after those already due,\n"
           "                                              then closes the connection\n"
           "  4 login         text name                   Short 4, text \"welcome, <name>\"\n"
           "\n"
           "Any other command, or a request too short for its command, is answered with\n"
           "Short 0 and an error text. Each connection is served on its own; its requests are\n"
           "answered in the order they arrive. A payload that does not decrypt closes the\n"
           "connection.\n";
}

struct DevGameServer::Impl {
    struct Session;
    using SessionPtr = std::shared_ptr<Session>;

    DevGameServerOptions options;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
    tcp::acceptor acceptor{io};
    std::set<SessionPtr> sessions;  // I/O thread only
    bool stopping = false;          // I/O thread only
    bool stopped = false;           // caller's thread
    int boundPort = 0;
    std::thread thread;

    explicit Impl(DevGameServerOptions o) : options(std::move(o)) {}

    void Log(const std::string& text) const {
        if (options.log) options.log(text);
    }
    std::string Seal(std::string payload) const {
        return options.desKey.empty() ? payload : UEncrypt::DESEncrypt(payload, options.desKey);
    }

    void Accept();
    void Drop(const SessionPtr& s, const std::string& why);
};

// One client connection. Replies wait in `out` in order; a burst is expanded a batch at a
// time as the socket drains, so a large burst never sits in memory whole.
struct DevGameServer::Impl::Session : std::enable_shared_from_this<Session> {
    struct Item {
        std::string frame;                 // a ready frame, or
        std::int32_t next = 0, count = 0;  // a burst in progress
        std::size_t size = 0;
        bool burst = false;
    };

    Impl& server;
    tcp::socket socket;
    std::string peer;
    FrameDecoder decoder;
    std::array<char, 16 * 1024> in{};
    std::vector<std::string> requests;
    std::deque<Item> out;
    std::string writing;  // the batch on the wire
    std::uint64_t writingCount = 0;
    std::uint64_t queued = 0, sent = 0;  // messages owed in total, messages written
    std::optional<std::uint64_t> closeAt;
    bool closing = false;  // our side is shut down; what arrives is discarded

    Session(Impl& s, tcp::socket sock) : server(s), socket(std::move(sock)) {
        asio::error_code ec;
        auto ep = socket.remote_endpoint(ec);
        peer = ec ? "?" : Describe(ep);
    }

    void Read() {
        auto self = shared_from_this();
        socket.async_read_some(asio::buffer(in), [self](const asio::error_code& ec, std::size_t n) {
            if (self->server.stopping) return;
            if (ec) {
                self->server.Drop(self, ec == asio::error::eof ? "closed by the client"
                                                               : "read failed: " + ec.message());
                return;
            }
            if (!self->closing && !self->Take(n)) return;
            self->Read();
        });
    }

    // Handles the requests the chunk completes. False when the connection was dropped.
    bool Take(std::size_t n) {
        requests.clear();
        decoder.Feed(in.data(), n, requests);
        for (auto& payload : requests) {
            std::string plain;
            try {
                plain = server.options.desKey.empty()
                            ? std::move(payload)
                            : UEncrypt::DESDecrypt(payload, server.options.desKey);
            } catch (const std::exception& e) {
                server.Drop(shared_from_this(),
                            std::string("a request did not decrypt: ") + e.what());
                return false;
            }
            Handle(plain);
            if (closing) break;
        }
        Pump();
        return true;
    }

    void Handle(const std::string& plain) {
        ByteBuffer request(plain);
        try {
            const std::uint16_t command = request.ReadShort();
            switch (command) {
                case kEcho: Reply(plain); return;
                case kBurst: {
                    const std::int32_t count = request.ReadInt();
                    const std::int32_t size = request.ReadInt();
                    if (count < 0 || count > kMaxBurstCount)
                        return Fail("burst: the count " + std::to_string(count) +
                                    " is not from 0 to " + std::to_string(kMaxBurstCount));
                    if (size < int(kBurstHeader) || size > int(kMaxFramePayload))
                        return Fail("burst: the size " + std::to_string(size) +
                                    " is not from 6 to 65535");
                    if (server.Seal(std::string(std::size_t(size), '\0')).size() > kMaxFramePayload)
                        return Fail("burst: a message of " + std::to_string(size) +
                                    " bytes does not fit in a frame once enciphered");
                    if (count == 0) return;
                    Item item;
                    item.burst = true;
                    item.count = count;
                    item.size = std::size_t(size);
                    out.push_back(std::move(item));
                    queued += std::uint64_t(count);
                    return;
                }
                case kCloseAfter: {
                    const std::int32_t n = request.ReadInt();
                    if (n < 0)
                        return Fail("close-after: the count " + std::to_string(n) + " is negative");
                    closeAt = queued + std::uint64_t(n);
                    return;
                }
                case kLogin: {
                    const std::uint16_t length = request.ReadShort();
                    const std::string raw = request.ReadBytes(length);
                    if (raw.size() != length)
                        return Fail("login: the name is shorter than its length " +
                                    std::to_string(length));
                    const std::string name = DecodeUtf8(raw);
                    const std::string greeting = "welcome, " + name;
                    ByteBuffer reply;
                    reply.WriteShort(kLogin);
                    reply.WriteShort(std::uint16_t(greeting.size()));
                    reply.WriteString(greeting);
                    Reply(reply.ToBytes());
                    return;
                }
                default: return Fail("unknown command " + std::to_string(command));
            }
        } catch (const Error& e) {  // read past the end of the request
            Fail(std::string("the request is too short: ") + e.what());
        }
    }

    void Fail(const std::string& text) {
        const std::string t = text.substr(0, 60000);
        ByteBuffer reply;
        reply.WriteShort(kError);
        reply.WriteShort(std::uint16_t(t.size()));
        reply.WriteString(t);
        Reply(reply.ToBytes());
    }

    void Reply(const std::string& plain) {
        auto frame = EncodeFrame(server.Seal(plain));
        if (!frame) {  // only an echo can be too long once enciphered
            Fail("the reply does not fit in a frame once enciphered");
            return;
        }
        Item item;
        item.frame = std::move(*frame);
        out.push_back(std::move(item));
        ++queued;
    }

    std::string BurstFrame(std::int32_t index, std::size_t size) const {
        ByteBuffer b;
        b.WriteShort(kBurst);
        b.WriteInt(index);
        std::string filler(size - kBurstHeader, '\0');
        for (std::size_t k = 0; k < filler.size(); ++k)
            filler[k] = char((std::uint32_t(index) + k) & 0xff);
        b.WriteBytes(filler);
        return *EncodeFrame(server.Seal(b.ToBytes()));
    }

    bool Due() const { return closeAt && sent + writingCount >= *closeAt; }

    // Starts the next write when none is running; closes once the messages owed before a
    // close-after are written.
    void Pump() {
        if (!writing.empty() || closing) return;
        writingCount = 0;
        while (!out.empty() && writing.size() < kWriteBatch && !Due()) {
            Item& item = out.front();
            if (item.burst) {
                writing += BurstFrame(item.next++, item.size);
                if (item.next == item.count) out.pop_front();
            } else {
                writing += item.frame;
                out.pop_front();
            }
            ++writingCount;
        }
        if (writing.empty()) {
            if (Due()) Shut();
            return;
        }
        auto self = shared_from_this();
        asio::async_write(socket, asio::buffer(writing),
                          [self](const asio::error_code& ec, std::size_t) {
                              if (self->server.stopping) return;
                              if (ec) {
                                  self->server.Drop(self, "write failed: " + ec.message());
                                  return;
                              }
                              self->sent += self->writingCount;
                              self->writing.clear();
                              self->writingCount = 0;
                              self->Pump();
                          });
    }

    // Graceful close: our side sends FIN; the client's data is read and discarded until it
    // closes too, so nothing it sent turns the close into a reset.
    void Shut() {
        closing = true;
        out.clear();
        asio::error_code ec;
        socket.shutdown(tcp::socket::shutdown_send, ec);
        server.Log("closing " + peer + " after " + std::to_string(sent) + " messages");
    }
};

void DevGameServer::Impl::Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
        if (stopping) return;
        if (!ec) {
            auto s = std::make_shared<Session>(*this, std::move(socket));
            sessions.insert(s);
            Log("connection from " + s->peer);
            s->Read();
        } else {
            Log("accept failed: " + ec.message());
        }
        Accept();
    });
}

void DevGameServer::Impl::Drop(const SessionPtr& s, const std::string& why) {
    asio::error_code ec;
    s->socket.close(ec);
    if (sessions.erase(s)) Log(s->peer + ": " + why);
}

DevGameServer::DevGameServer(DevGameServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
    Impl& m = *impl_;
    if (!m.options.desKey.empty() && m.options.desKey.size() != 8)
        throw Error("serve-game: the DES key must be 8 bytes");
    try {
        const tcp::endpoint ep(asio::ip::make_address(m.options.host),
                               static_cast<unsigned short>(m.options.port));
        m.acceptor.open(ep.protocol());
        m.acceptor.set_option(tcp::acceptor::reuse_address(true));
        m.acceptor.bind(ep);
        m.acceptor.listen();
        m.boundPort = m.acceptor.local_endpoint().port();
    } catch (const std::exception& e) {
        throw Error("serve-game: cannot listen on " + m.options.host + ":" +
                    std::to_string(m.options.port) + ": " + e.what());
    }
    m.Accept();
    m.thread = std::thread([&m] {
        for (;;) {
            try {
                m.io.run();
                return;
            } catch (const std::exception& e) {
                m.Log(std::string("serve-game: ") + e.what());
            }
        }
    });
}

DevGameServer::~DevGameServer() {
    Stop();
}

const std::string& DevGameServer::host() const {
    return impl_->options.host;
}

int DevGameServer::port() const {
    return impl_->boundPort;
}

void DevGameServer::Stop() {
    Impl& m = *impl_;
    if (m.stopped) return;
    m.stopped = true;
    asio::post(m.io, [&m] {
        m.stopping = true;
        asio::error_code ec;
        m.acceptor.close(ec);
        for (auto& s : m.sessions) s->socket.close(ec);
        m.sessions.clear();
    });
    m.work.reset();
    m.thread.join();
}

}  // namespace reef
