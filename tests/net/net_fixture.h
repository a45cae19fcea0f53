#pragma once
#include <gtest/gtest.h>
#include <poll.h>

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "crypto/u_encrypt.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/register_net.h"
#include "startup/app_facade.h"
#include "startup/manager_factories.h"
#include "startup/start_up_command.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/log_recorder.h"

namespace reef::test {

// How long a test waits for something the I/O thread does before it gives up.
constexpr std::chrono::seconds kPatience{10};

// The 2-byte big-endian length, then the payload.
inline std::string Frame(std::string_view payload) {
    std::string f;
    f.push_back(char(payload.size() >> 8));
    f.push_back(char(payload.size() & 0xff));
    f.append(payload);
    return f;
}

inline bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A loopback peer with byte-level control: it accepts one connection at a time and writes
// exactly the bytes it is given. Every wait gives up after kPatience (the test then fails).
class RawPeer {
public:
    explicit RawPeer(bool v6 = false) : acceptor_(io_) {
        using asio::ip::tcp;
        const tcp::endpoint ep(v6 ? asio::ip::address(asio::ip::address_v6::loopback())
                                  : asio::ip::address(asio::ip::address_v4::loopback()),
                               0);
        acceptor_.open(ep.protocol());
        acceptor_.bind(ep);
        acceptor_.listen();
        acceptor_.non_blocking(true);
    }
    int port() const { return acceptor_.local_endpoint().port(); }

    // The next connection; false when none came.
    bool Accept() {
        conn_.reset();
        if (!Wait(acceptor_.native_handle(), POLLIN)) return false;
        conn_.emplace(acceptor_.accept());
        conn_->set_option(asio::ip::tcp::no_delay(true));
        return true;
    }
    void Send(std::string_view bytes) { asio::write(*conn_, asio::buffer(bytes)); }
    // Exactly n bytes, or what came before the connection ended or the wait ran out.
    std::string Read(std::size_t n) {
        std::string out;
        char buf[65536];
        while (out.size() < n && Wait(conn_->native_handle(), POLLIN)) {
            asio::error_code ec;
            const std::size_t got =
                conn_->read_some(asio::buffer(buf, std::min(sizeof buf, n - out.size())), ec);
            if (ec) break;
            out.append(buf, got);
        }
        return out;
    }
    // Whether the client closed its side (end of stream, after any unread bytes).
    bool SeesEnd() {
        char buf[4096];
        for (;;) {
            if (!Wait(conn_->native_handle(), POLLIN)) return false;
            asio::error_code ec;
            conn_->read_some(asio::buffer(buf), ec);
            if (ec) return true;
        }
    }
    // End of stream (FIN).
    void Close() {
        asio::error_code ec;
        conn_->shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    }
    // A connection reset (RST): close with a zero linger time.
    void Reset() {
        asio::error_code ec;
        conn_->set_option(asio::socket_base::linger(true, 0), ec);
        conn_->close(ec);
        conn_.reset();
    }

private:
    static bool Wait(int fd, short events) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, int(std::chrono::milliseconds(kPatience).count())) > 0;
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::optional<asio::ip::tcp::socket> conn_;
};

// A started host with the network layer: "GameManager" with its NetworkManager (added by the
// start-up command, which also registered SocketCommand), a recorder of everything delivered
// to the script seam, and a recorder of log lines from every thread.
class NetTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ResetNet();
        RegisterNet();
        NetScriptHooks::onSocket = [this](int code, std::shared_ptr<ByteBuffer> buffer) {
            seen.push_back(std::to_string(code) + (buffer ? ":" + buffer->ToBytes() : ""));
        };
        GameObject::Create("GameManager");
        AppFacade::Instance().StartUp();
        net = AppFacade::Instance().GetManager<NetworkManager>("NetworkManager");
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override {
        StartupTest::TearDown();  // destroys the manager, which joins the client's thread
        ResetNet();
    }
    static void ResetNet() {
        AppFacade::ResetForTests();
        ManagerFactories::Clear();
        reef::ResetNet();
        UEncrypt::ClearDesKey();
    }

    // Runs frames until `done` holds; false when it did not within kPatience.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            Loop::Step(0.02);
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool StepUntilSeen(std::size_t count) {
        return StepUntil([&] { return seen.size() >= count; });
    }
    // Destroys the client (closing it and joining its I/O thread), then delivers what it
    // posted: `seen` is then complete.
    void Finish() {
        net->socket.reset();
        Loop::Step(0.02);
    }

    NetworkClient* client() { return dynamic_cast<NetworkClient*>(net->socket.get()); }

    // A NetworkClient connected to the peer, its 101 delivered.
    void Connect(RawPeer& peer, const std::string& host = "127.0.0.1") {
        AppConst::SocketAddress = host;
        AppConst::SocketPort = peer.port();
        if (!net->socket) net->InitNet(0);
        net->SendConnect();
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(StepUntil([&] { return !seen.empty() && seen.back() == "101"; }));
    }
    // Waits until the client has taken in `total` bytes of the current connection (its
    // messages are queued by then).
    bool Received(std::uint64_t total) {
        return WaitFor([&] { return client()->receivedBytes() >= total; });
    }

    std::vector<std::string> Logged(LogType type) const { return anyThreadLog.Of(type); }
    bool LoggedStartingWith(LogType type, const std::string& prefix) const {
        for (auto& m : Logged(type))
            if (m.rfind(prefix, 0) == 0) return true;
        return false;
    }

    NetworkManager* net = nullptr;
    std::vector<std::string> seen;  // "101", "104:<payload>", ... as the scripts would see them
    LogRecorder anyThreadLog{LogRecorder::From::AnyThread};
};

}  // namespace reef::test
