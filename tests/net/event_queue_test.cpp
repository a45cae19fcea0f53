#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_client.h"
#include "tests/net/net_fixture.h"

namespace reef::test {
namespace {

// Records what each frame dispatched: message indexes (the first 4 bytes, little-endian) and
// other events as negative codes (and in `seen`, which Connect waits on).
class EventQueueTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        NetScriptHooks::onSocket = [this](int code, std::shared_ptr<ByteBuffer> b) {
            ++perFrame.back();
            if (code != Protocal::Message || !b) {
                got.push_back(-code);
                seen.push_back(std::to_string(code));
                return;
            }
            got.push_back(b->size() >= 4 ? std::int64_t(std::uint32_t(b->ReadInt())) : -1);
        };
    }
    void Frame() {
        perFrame.push_back(0);
        Loop::Step(0.02);
    }

    std::vector<std::int64_t> got;
    std::vector<std::size_t> perFrame{0};
};

TEST_F(EventQueueTest, AFrameDispatchesAtMostTheBudgetTheRestStaysInOrder) {
    NetworkManager::frameBudget.events = 100;
    for (int i = 0; i < 250; ++i) {
        ByteBuffer b;
        b.WriteInt(i);
        NetworkManager::AddEvent(104, std::make_shared<ByteBuffer>(b.ToBytes()));
    }
    NetworkManager::AddEvent(103, nullptr);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{0, 100, 100, 51, 0}));
    std::vector<std::int64_t> want;
    for (int i = 0; i < 250; ++i) want.push_back(i);
    want.push_back(-103);
    EXPECT_EQ(got, want);
}

// The budget's time is read on the engine clock; here each handler spends 3 ms of it.
TEST_F(EventQueueTest, AFrameStopsDispatchingOnceItsTimeIsSpent) {
    NetworkManager::frameBudget.seconds = 0.008;
    auto inner = NetScriptHooks::onSocket;
    NetScriptHooks::onSocket = [&](int code, std::shared_ptr<ByteBuffer> b) {
        inner(code, b);
        Time::clock().Advance(0.003);
        if (code == 102) throw Error("a failing handler spends its time too");
    };
    for (int i = 0; i < 7; ++i) NetworkManager::AddEvent(i == 1 ? 102 : 101, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{0, 3, 3, 1}));
    EXPECT_EQ(got, (std::vector<std::int64_t>{-101, -102, -101, -101, -101, -101, -101}));
}

// A server floods small frames faster than the frames dispatch them.
struct FloodCase {
    const char* name;
    int clientType;
    std::size_t payload;  // bytes per message, the index first
    int messages;
    std::int32_t recvSize;
    NetworkManager::QueueLimits limits;
};

TEST_F(EventQueueTest, AFloodIsDeliveredWholeInOrderWithinTheLimitsAndTheBudget) {
    const std::vector<FloodCase> cases = {
        {"many tiny messages (event limit)", 0, 4, 60000, 512, {600, 1 << 20, 150, 1 << 19}},
        {"large messages (byte limit)", 0, 1000, 3000, 4096, {60000, 20000, 50000, 5000}},
        {"the alternative client", 1, 4, 30000, 512, {600, 1 << 20, 150, 1 << 19}},
    };
    constexpr std::size_t kBudget = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        perFrame = {0};
        NetworkManager::SetQueueLimits(c.limits);
        NetworkManager::frameBudget.events = kBudget;
        NetworkManager::ResetQueuePeak();

        std::string stream;
        for (int i = 0; i < c.messages; ++i) {
            std::string payload(c.payload, 'x');
            for (int k = 0; k < 4; ++k) payload[k] = char(std::uint32_t(i) >> (8 * k));
            stream += test::Frame(payload);
        }
        RawPeer peer;
        net->InitNet(c.clientType);
        net->SetRecvMaxSize(c.recvSize);
        Connect(peer);
        got.clear();
        std::thread sender([&] {
            try {
                peer.Send(stream);
                peer.Close();
            } catch (const std::exception&) {  // the client went away: the test has failed
            }
        });
        // With no frame running, the reader fills the queue and stops.
        EXPECT_TRUE(WaitFor([] { return NetworkManager::queueLoad().readerWaits > 0; }));
        const auto deadline = std::chrono::steady_clock::now() + 3 * kPatience;
        while ((got.empty() || got.back() != -103) && std::chrono::steady_clock::now() < deadline)
            Frame();
        net->socket.reset();
        sender.join();

        const auto load = NetworkManager::queueLoad();
        EXPECT_LE(load.peakEvents, c.limits.maxEvents);
        EXPECT_LE(load.peakBytes, c.limits.maxBytes);
        for (std::size_t i = 0; i < perFrame.size(); ++i)
            ASSERT_LE(perFrame[i], kBudget) << "frame " << i;
        ASSERT_EQ(got.size(), std::size_t(c.messages) + 1);
        for (int i = 0; i < c.messages; ++i) ASSERT_EQ(got[i], i);
        EXPECT_EQ(got.back(), -103);
    }
}

// A reader waiting for room goes away with its client; draining the queue later wakes nothing.
TEST_F(EventQueueTest, AClientDestroyedWhileItsReaderWaitsLeavesNothingBehind) {
    NetworkManager::SetQueueLimits({50, 1 << 20, 10, 1 << 19});
    std::string stream;
    for (int i = 0; i < 5000; ++i) stream += test::Frame("abcd");
    RawPeer peer;
    net->InitNet(0);
    net->SetRecvMaxSize(64);
    Connect(peer);
    peer.Send(stream);
    ASSERT_TRUE(WaitFor([] { return NetworkManager::queueLoad().readerWaits > 0; }));
    net->InitNet(0);  // destroys the waiting client
    EXPECT_TRUE(peer.SeesEnd());
    EXPECT_LE(NetworkManager::TakeEvents().size(), 50u);

    // The next client reads as usual.
    RawPeer second;
    Connect(second);
    second.Send(test::Frame(std::string("\x07\0\0\0", 4)));
    ASSERT_TRUE(StepUntil([&] { return !got.empty() && got.back() == 7; }));
}

}  // namespace
}  // namespace reef::test
