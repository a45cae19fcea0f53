/*
 * Runs a real DevGameServer on the loopback address and talks to it through the network manager.
 * What the client experiences is collected in seen: "101" for the connection, "104:" followed by
 * the payload for each message, and "103" or "102" at its end. The free functions build request
 * payloads, and Start and Reconnect bring the fixture to a connected state. Each test then sends,
 * steps until enough entries have arrived and compares them.
 */
#include "tools/dev_game_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/u_encrypt.h"
#include "tests/net/net_fixture.h"

namespace reef::test {
namespace {

using Seen = std::vector<std::string>;

// Each payload starts with its 16-bit command; the callback, if there is one, appends the
// arguments after it.
std::string Request(std::uint16_t command, const std::function<void(ByteBuffer&)>& body = {}) {
    ByteBuffer b;
    b.WriteShort(command);
    if (body) body(b);
    return b.ToBytes();
}

// A 16-bit length and then the text. Login requests, login replies and error replies share this
// layout, so it builds expected answers too.
std::string Text(std::uint16_t command, const std::string& text) {
    return Request(command, [&](ByteBuffer& b) {
        b.WriteShort(std::uint16_t(text.size()));
        b.WriteString(text);
    });
}

// The size covers the whole message: two bytes of command and four of number, so 6 is the smallest
// and leaves no filler.
std::string Burst(int count, int size) {
    return Request(DevGameServer::kBurst, [&](ByteBuffer& b) {
        b.WriteInt(count);
        b.WriteInt(size);
    });
}

std::string CloseAfter(int n) {
    return Request(DevGameServer::kCloseAfter, [&](ByteBuffer& b) { b.WriteInt(n); });
}

// A client of the development server through the network manager, as the scripts use it.
class DevGameServerTest : public NetTest {
protected:
    // A server (with that session key) and a connected client: `seen` is {"101"}.
    void Start(std::string desKey = {}) {
        DevGameServerOptions o;
        // This gives the key to the server only. The client takes its key from
        // UEncrypt::SetDesKey, which the caller sets beforehand.
        o.desKey = desKey;
        server = std::make_unique<DevGameServer>(std::move(o));
        AppConst::SocketAddress = "127.0.0.1";
        AppConst::SocketPort = server->port();
        net->InitNet(0);
        if (!desKey.empty()) net->SetDesEncryptFun();
        Reconnect();
    }
    void Reconnect() {
        // Emptied so that index 0 is the "101" of the new connection, which the indexes in the
        // tests rely on.
        seen.clear();
        net->SendConnect();
        ASSERT_TRUE(StepUntilSeen(1));
        ASSERT_EQ(seen, Seen{"101"});
    }
    void TearDown() override {
        // The base fixture is torn down first, while the server still exists.
        NetTest::TearDown();
        server.reset();
    }
    void Send(const std::string& payload) { net->SendMessageSync(payload); }

    std::unique_ptr<DevGameServer> server;
};

TEST_F(DevGameServerTest, AnswersEachCommand) {
    Start();
    struct Case {
        const char* name;
        std::string request, reply;
    };
    const std::vector<Case> cases = {
        {"echo", Request(DevGameServer::kEcho, [](ByteBuffer& b) { b.WriteInt(42); }),
         Request(DevGameServer::kEcho, [](ByteBuffer& b) { b.WriteInt(42); })},
        {"login", Text(DevGameServer::kLogin, "Nemo"),
         Text(DevGameServer::kLogin, "welcome, Nemo")},
        {"unknown command", Request(99), Text(DevGameServer::kError, "unknown command 99")},
        {"a login name shorter than its length",
         Request(DevGameServer::kLogin,
                 [](ByteBuffer& b) {
                     // Announces ten bytes, but only three follow.
                     b.WriteShort(10);
                     b.WriteString("abc");
                 }),
         Text(DevGameServer::kError, "login: the name is shorter than its length 10")},
        {"a burst size out of range", Burst(1, 5),
         Text(DevGameServer::kError, "burst: the size 5 is not from 6 to 65535")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        Send(c.request);
        ASSERT_TRUE(StepUntilSeen(1));
        EXPECT_EQ(seen, Seen{"104:" + c.reply});
    }
    // A request too short for its command names the fault.
    seen.clear();
    Send(Request(DevGameServer::kBurst));
    ASSERT_TRUE(StepUntilSeen(1));
    EXPECT_NE(seen[0].find("the request is too short"), std::string::npos);
}

TEST_F(DevGameServerTest, BurstSendsNumberedMessagesOfTheGivenSize) {
    Start();
    const int count = 2000, size = 64;
    Send(Burst(count, size));
    Send(Request(DevGameServer::kEcho));  // answered after the whole burst
    // 2002 entries: the "101", 2000 burst messages and the echo.
    ASSERT_TRUE(StepUntilSeen(1 + count + 1));
    for (int i = 0; i < count; ++i) {
        const std::string& m = seen[std::size_t(1 + i)];
        // The 4 is the length of the "104:" prefix, which is cut off before the payload is parsed.
        ASSERT_EQ(m.size(), 4u + size);
        ByteBuffer b(m.substr(4));
        ASSERT_EQ(b.ReadShort(), DevGameServer::kBurst);
        ASSERT_EQ(b.ReadInt(), i);
        const std::string filler = b.ReadBytes(size);
        // Filler byte k of message i is the low byte of i + k: message 300 starts with 300 & 0xff
        // = 44. This way a mixed-up or shifted message shows.
        for (std::size_t k = 0; k < filler.size(); ++k)
            ASSERT_EQ(std::uint8_t(filler[k]), (i + k) & 0xff);
    }
    EXPECT_EQ(seen.back(), "104:" + Request(DevGameServer::kEcho));
}

TEST_F(DevGameServerTest, CloseAfterEndsTheConnectionAfterThatManyMessages) {
    struct Case {
        const char* name;
        std::vector<std::string> requests;
        std::size_t messages;
    };
    // The limit counts messages sent after the command. In the second case two messages are
    // already owed and one more is allowed, which makes three.
    const std::vector<Case> cases = {
        {"before a burst", {CloseAfter(3), Burst(10, 6)}, 3},
        {"after what is already owed", {Burst(2, 6), CloseAfter(1), Burst(5, 6)}, 3},
        {"at once", {CloseAfter(0), Request(DevGameServer::kEcho)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new server; the assignment in Start destroys the one before.
        Start();
        for (const auto& r : c.requests) Send(r);
        ASSERT_TRUE(StepUntil([&] { return seen.back() == "103"; }));
        Finish();
        // The "101" in front and the "103" at the end enclose the messages, so closing at once
        // leaves just two entries.
        EXPECT_EQ(seen.size(), 1 + c.messages + 1);
        for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i].size(), 4u + 6);
    }
}

TEST_F(DevGameServerTest, ADesSessionEnciphersBothWays) {
    const std::string key = UEncrypt::GenerateRandom(8);
    UEncrypt::SetDesKey(key);
    Start(key);
    Send(Text(DevGameServer::kLogin, "Dory"));
    Send(Burst(3, 40));
    // Five entries: the connection, the login reply and three burst messages.
    ASSERT_TRUE(StepUntilSeen(5));
    EXPECT_EQ(seen[1], "104:" + Text(DevGameServer::kLogin, "welcome, Dory"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[std::size_t(2 + i)].size(), 4u + 40);

    // A client with another key is not understood: the server closes the connection.
    UEncrypt::SetDesKey(UEncrypt::GenerateRandom(8));
    // The server keeps running with the old key. The "101" still arrives, so the mismatch shows
    // only with the first message.
    Reconnect();
    Send(Text(DevGameServer::kLogin, "Dory"));
    ASSERT_TRUE(StepUntilSeen(2));
    Finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "101");
    // Either code is accepted as the end of the connection.
    EXPECT_TRUE(seen[1] == "103" || seen[1] == "102") << seen[1];
}

TEST_F(DevGameServerTest, StoppingClosesTheConnections) {
    Start();
    server->Stop();
    ASSERT_TRUE(StepUntilSeen(2));
    Finish();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1] == "103" || seen[1] == "102") << seen[1];
    // Both faults must be reported by the constructor: a host that is no address, and a key of
    // five characters where the working one above has eight.
    DevGameServerOptions badHost, badKey;
    badHost.host = "not an address";
    badKey.desKey = "short";
    EXPECT_THROW(DevGameServer{badHost}, Error);
    EXPECT_THROW(DevGameServer{badKey}, Error);
}

}  // namespace
}  // namespace reef::test
