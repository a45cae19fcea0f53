// Frames decoded and queued per second by NetworkClient for 64-byte messages over loopback,
// against a plain blocking reader that cuts the same stream into messages. Both read with the
// client's default receive size; the ratio (goal: at least 0.5) is measured in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "net/byte_buffer.h"
#include "net/network_client.h"
#include "net/network_manager.h"

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 500000;
constexpr std::size_t kPayload = 64;

std::string MakeStream() {
    std::string s;
    s.reserve(kMessages * (2 + kPayload));
    for (int i = 0; i < kMessages; ++i) {
        s.push_back(char(kPayload >> 8));
        s.push_back(char(kPayload & 0xff));
        s.append(kPayload, char('a' + i % 26));
    }
    return s;
}

// Serves the stream once to one connection on a free loopback port, then closes it.
class StreamServer {
public:
    explicit StreamServer(const std::string& stream)
        : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
          thread_([this, &stream] {
              tcp::socket peer = acceptor_.accept();
              asio::write(peer, asio::buffer(stream));
              asio::error_code ec;
              peer.shutdown(tcp::socket::shutdown_send, ec);
              char sink[256];
              while (!ec) peer.read_some(asio::buffer(sink), ec);  // until the client closes
          }) {}
    ~StreamServer() { thread_.join(); }
    int port() const { return acceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Messages per second through NetworkClient and the network manager's queue, drained once a
// millisecond (more often than the main thread's frames would).
double ClientRate(const std::string& stream) {
    StreamServer server(stream);
    reef::NetworkManager::TakeEvents();
    reef::NetworkClient client;
    const auto start = Clock::now();
    client.ConnectServer("127.0.0.1", server.port());
    long messages = 0;
    bool ended = false;
    while (!ended) {
        auto events = reef::NetworkManager::TakeEvents();
        for (auto& [code, buffer] : events) {
            if (code == 104) {
                benchmark::DoNotOptimize(buffer->buffLen);
                ++messages;
            } else if (code != 101) {
                ended = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the main thread's frames
    }
    const double seconds = Seconds(start);
    if (messages != kMessages) std::fprintf(stderr, "client: %ld messages\n", messages);
    return double(messages) / seconds;
}

// Messages per second for a blocking socket that cuts the frames itself.
double BlockingRate(const std::string& stream) {
    StreamServer server(stream);
    asio::io_context io;
    const auto start = Clock::now();
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), server.port()));
    std::vector<char> chunk(std::size_t(reef::NetworkClient::MAX_READ.load()));
    std::string rest;
    long messages = 0;
    for (;;) {
        asio::error_code ec;
        const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (ec) break;
        rest.append(chunk.data(), n);
        std::size_t pos = 0;
        while (rest.size() - pos > 2) {
            const std::size_t length =
                (std::size_t(std::uint8_t(rest[pos])) << 8) | std::uint8_t(rest[pos + 1]);
            if (rest.size() - pos - 2 < length) break;
            std::string message(rest, pos + 2, length);
            benchmark::DoNotOptimize(message.data());
            ++messages;
            pos += 2 + length;
        }
        rest.erase(0, pos);
    }
    const double seconds = Seconds(start);
    if (messages != kMessages) std::fprintf(stderr, "blocking: %ld messages\n", messages);
    return double(messages) / seconds;
}

// Each iteration measures both readers; the ratio is the median of the iterations' ratios.
void NetDecode64(benchmark::State& state) {
    const std::string stream = MakeStream();
    std::vector<double> clients, blockings, ratios;
    for (auto _ : state) {
        clients.push_back(ClientRate(stream));
        blockings.push_back(BlockingRate(stream));
        ratios.push_back(clients.back() / blockings.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["client_msgs_per_s"] = median(clients);
    state.counters["blocking_msgs_per_s"] = median(blockings);
    state.counters["ratio"] = median(ratios);
}

BENCHMARK(NetDecode64)->Name("NetDecode/64B")->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
