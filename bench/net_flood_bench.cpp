// A hostile server's flood: 35 M frames of 3 bytes (about 100 MiB) sent over loopback as fast
// as the socket takes them, received by NetworkClient and dispatched frame after frame through
// the network manager's queue and the "DispatchMessage" command to a handler. Reports the peak
// resident memory of the run and the longest frame (goals: bounded memory, no frame over
// 50 ms). The server writes the stream in small pieces, so its own memory stays out of the
// figure. Run alone: reef_bench --benchmark_filter=NetFlood
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/protocal.h"
#include "net/register_net.h"
#include "startup/app_facade.h"
#include "startup/register_startup.h"

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr long kFrames = 35'000'000;

// Serves kFrames frames "00 01 <i mod 256>" to one connection, then closes its side.
class FloodServer {
public:
    FloodServer()
        : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)), thread_([this] {
              tcp::socket peer = acceptor_.accept();
              std::string piece;
              asio::error_code ec;
              for (long i = 0; i < kFrames && !ec;) {
                  piece.clear();
                  for (int k = 0; k < 21845 && i < kFrames; ++k, ++i)
                      piece += {'\0', '\1', char(i & 0xff)};
                  asio::write(peer, asio::buffer(piece), ec);
              }
              peer.shutdown(tcp::socket::shutdown_send, ec);
              char sink[256];
              while (!ec) peer.read_some(asio::buffer(sink), ec);  // until the client closes
          }) {}
    ~FloodServer() { thread_.join(); }
    int port() const { return acceptor_.local_endpoint().port(); }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// The peak resident set since the last ResetPeakRss, in MiB (VmHWM).
double PeakRssMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024;  // the whole process's peak
}

// Starts the peak over from the current resident set (Linux 4.0 and later).
void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void NetFlood(benchmark::State& state) {
    reef::MainThread::Claim();
    reef::Time::Reset(std::make_shared<reef::SteadyClock>());
    reef::RegisterStartup();
    reef::RegisterNet();
    reef::GameObject::Create("GameManager");
    reef::AppFacade::Instance().StartUp();
    auto* net = reef::AppFacade::Instance().GetManager<reef::NetworkManager>("NetworkManager");

    long messages = 0, outOfOrder = 0;
    bool ended = false;
    reef::NetScriptHooks::onSocket = [&](int code, std::shared_ptr<reef::ByteBuffer> b) {
        if (code == reef::Protocal::Message) {
            if (b->ReadByte() != (messages & 0xff)) ++outOfOrder;
            ++messages;
        } else if (code != reef::Protocal::Connect) {
            ended = true;
        }
    };

    double longest = 0, seconds = 0, peakRss = 0;
    long frames = 0;
    for (auto _ : state) {
        reef::NetworkManager::TakeEvents();
        reef::NetworkManager::ResetQueuePeak();
        messages = outOfOrder = frames = 0;
        ended = false;
        longest = 0;
        ResetPeakRss();
        const double rssBefore = PeakRssMiB();
        const auto start = Clock::now();
        {
            FloodServer server;
            net->InitNet(0);
            auto* client = dynamic_cast<reef::NetworkClient*>(net->socket.get());
            client->ConnectServer("127.0.0.1", server.port());
            while (!ended) {
                const auto t = Clock::now();
                reef::Loop::Step(1.0 / 30);
                longest =
                    std::max(longest, std::chrono::duration<double>(Clock::now() - t).count());
                ++frames;
            }
            net->socket.reset();
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        peakRss = PeakRssMiB();
        state.counters["rss_before_MiB"] = rssBefore;
    }
    if (messages != kFrames || outOfOrder)
        std::fprintf(stderr, "NetFlood: %ld of %ld messages, %ld out of order\n", messages, kFrames,
                     outOfOrder);
    state.counters["messages"] = double(messages);
    state.counters["frames"] = double(frames);
    state.counters["seconds"] = seconds;
    state.counters["peak_rss_MiB"] = peakRss;
    state.counters["longest_frame_ms"] = longest * 1000;
    state.counters["peak_queue_events"] = double(reef::NetworkManager::queueLoad().peakEvents);
    reef::NetScriptHooks::onSocket = nullptr;
    reef::World::Get().Clear();
    reef::AppFacade::ResetForTests();
}

BENCHMARK(NetFlood)->Name("NetFlood/3B")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
