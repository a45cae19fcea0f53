/*
 * Exercises the network manager through its event queue and through both socket clients, talking
 * to a raw peer that exchanges plain bytes with them. Outcomes are read mostly from the log and
 * from seen, where handled events are recorded as a code or as code:body. Posted events reach seen
 * when Loop::Step runs a frame, so the tests step before they compare. In the sequences expected
 * here 101 follows a connection, 104 carries a received message, 102 follows a failed connect or
 * send, and 103 follows the peer closing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "crypto/u_encrypt.h"
#include "net/socket_client.h"
#include "net/socket_command.h"
#include "startup/noti_const.h"
#include "tests/net/net_fixture.h"

namespace reef::test {
namespace {

using Seen = std::vector<std::string>;

class NetworkManagerTest : public NetTest {};

TEST_F(NetworkManagerTest, StartUpAddsTheManagerAndTheDispatchCommand) {
    EXPECT_TRUE(AppFacade::Instance().HasCommand(NotiConst::DISPATCH_MESSAGE));
    EXPECT_EQ(net->gameObject()->name, "GameManager");
    EXPECT_EQ(net->socket, nullptr);
}

TEST_F(NetworkManagerTest, EventsPostedBetweenFramesAreDispatchedInTheNextFrameInOrder) {
    // Posting from a second thread shows that AddEvent does not need the frame thread. The join
    // comes before the checks, so the 52 events (1 + 50 + 1) are queued and one step has to
    // deliver them together.
    std::thread poster([] {
        NetworkManager::AddEvent(101, nullptr);
        for (int i = 0; i < 50; ++i)
            NetworkManager::AddEvent(104, std::make_shared<ByteBuffer>(std::to_string(i)));
        NetworkManager::AddEvent(103, nullptr);
    });
    poster.join();
    EXPECT_TRUE(seen.empty());
    Loop::Step(0.02);
    Seen want{"101"};
    for (int i = 0; i < 50; ++i) want.push_back("104:" + std::to_string(i));
    want.push_back("103");
    EXPECT_EQ(seen, want);
    // A second frame must add nothing: events left in the queue would be handled twice and seen
    // would grow past 52.
    Loop::Step(0.02);
    EXPECT_EQ(seen.size(), want.size());
}

TEST_F(NetworkManagerTest, AFailingHandlerDoesNotCostTheFollowingEvents) {
    NetScriptHooks::onSocket = [this](int code, std::shared_ptr<ByteBuffer> b) {
        // The code is recorded before the throw, so 104 appears in seen although its handler
        // fails, and 103 has to arrive in the same frame.
        seen.push_back(std::to_string(code));
        if (b && b->ToBytes() == "boom") throw Error("script error");
    };
    NetworkManager::AddEvent(104, std::make_shared<ByteBuffer>(std::string("boom")));
    NetworkManager::AddEvent(103, nullptr);
    Loop::Step(0.02);
    EXPECT_EQ(seen, (Seen{"104", "103"}));
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "NetworkManager: the handler of event 104"));
}

TEST_F(NetworkManagerTest, WithoutAScriptSideEventsAreLoggedAndUnloadDoesNothing) {
    NetScriptHooks::onSocket = nullptr;
    NetworkManager::AddEvent(104, std::make_shared<ByteBuffer>(std::string("ab")));
    NetworkManager::AddEvent(102, nullptr);
    Loop::Step(0.02);
    EXPECT_TRUE(LoggedStartingWith(LogType::Log,
                                   "SocketCommand: no script handler for event 104 "
                                   "(2 bytes)"));
    EXPECT_TRUE(LoggedStartingWith(LogType::Log, "SocketCommand: no script handler for event 102"));
    // Comparing counts instead of expecting an empty log keeps errors logged earlier from deciding
    // the result.
    const auto errors = Logged(LogType::Error).size();
    net->Unload();
    EXPECT_EQ(Logged(LogType::Error).size(), errors);

    int unloads = 0;
    NetScriptHooks::unload = [&] { ++unloads; };
    net->Unload();
    EXPECT_EQ(unloads, 1);
}

TEST_F(NetworkManagerTest, SocketCommandDropsABodyThatIsNotAnEvent) {
    // The command runs inside this call, so its effect is checked without a step.
    AppFacade::Instance().SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::string("text"));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "SocketCommand: the body of DispatchMessage"));
}

TEST_F(NetworkManagerTest, BeforeInitNetEveryRequestDoesNothing) {
    ByteBuffer b;
    b.WriteShort(1);
    // With no client the size is dropped: MAX_READ is shared by the class and must still be 8192
    // at the end, not 16.
    net->SetRecvMaxSize(16);
    net->SetDesEncryptFun();
    net->ClearEncryptFun();
    net->SendConnect();
    net->SendMessage(b);
    net->SendMessageSync("x");
    net->SendBufferMessageSync(b);
    net->Close();
    EXPECT_FALSE(net->IsConnected());
    Loop::Step(0.02);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(NetworkClient::MAX_READ.load(), 8192);
}

TEST_F(NetworkManagerTest, SendsBeforeConnectingLogAndSendNothing) {
    // InitNet creates a client without connecting it, so these sends reach the client and log
    // errors, unlike the silent calls made before InitNet.
    net->InitNet(0);
    ByteBuffer b;
    net->SendBufferMessageSync(b);
    net->SendMessage(b);
    EXPECT_FALSE(net->IsConnected());
    EXPECT_TRUE(
        LoggedStartingWith(LogType::Error, "NetworkClient DirectSendMessage m_socket is null..."));
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "SendMessage not impl..."));
}

TEST_F(NetworkManagerTest, InitNetChoosesTheClientAndReplacingOneClosesItQuietly) {
    net->InitNet(1);
    EXPECT_NE(dynamic_cast<SocketClient*>(net->socket.get()), nullptr);
    // The value 7 gives a NetworkClient, as 0 does; 1 selects SocketClient.
    net->InitNet(7);
    EXPECT_NE(dynamic_cast<NetworkClient*>(net->socket.get()), nullptr);

    RawPeer peer;
    Connect(peer);
    // The peer sees the connection end, yet seen stays at 101: closing from this side posts no
    // 103.
    net->InitNet(0);
    EXPECT_TRUE(peer.SeesEnd());
    EXPECT_FALSE(net->IsConnected());
    Loop::Step(0.02);
    EXPECT_EQ(seen, (Seen{"101"}));
}

TEST_F(NetworkManagerTest, DestroyingTheManagerClosesTheConnection) {
    RawPeer peer;
    Connect(peer);
    GameObject::DestroyImmediate(net->gameObject());
    EXPECT_TRUE(peer.SeesEnd());
    EXPECT_TRUE(LoggedStartingWith(LogType::Log, "~NetworkManager was destroy"));
    // The queue is static, so events left in it would outlive the destroyed manager.
    EXPECT_TRUE(NetworkManager::TakeEvents().empty());
}

TEST_F(NetworkManagerTest, TheSessionDesKeyEnciphersBothWays) {
    const std::string key = UEncrypt::GenerateRandom(8);
    UEncrypt::SetDesKey(key);
    RawPeer peer;
    net->InitNet(0);
    // The cipher is set on the client, so this has to follow InitNet; before it the call does
    // nothing.
    net->SetDesEncryptFun();
    Connect(peer);

    ByteBuffer out;
    // The short takes 2 bytes and the text 5, with no length or terminator added.
    out.WriteShort(7);
    out.WriteString("hello");
    net->SendBufferMessageSync(out);
    // The prefix is the enciphered length, high byte first: 8 arrives as 0, 8. The casts to
    // uint8_t below keep bytes from 0x80 up from turning negative.
    const std::string prefix = peer.Read(2);
    ASSERT_EQ(prefix.size(), 2u);
    const std::string wire =
        peer.Read((std::size_t(std::uint8_t(prefix[0])) << 8) | std::uint8_t(prefix[1]));
    EXPECT_EQ(wire.size(), 8u);  // 7 bytes, padded to one DES block
    EXPECT_EQ(UEncrypt::DESDecrypt(wire, key), out.ToBytes());

    peer.Send(Frame(UEncrypt::DESEncrypt("world", key)));
    // The count covers the whole of seen, so 2 means the 101 from connecting plus this message.
    ASSERT_TRUE(StepUntilSeen(2));
    EXPECT_EQ(seen.back(), "104:world");

    net->ClearEncryptFun();
    net->SendMessageSync("plain");
    EXPECT_EQ(peer.Read(7), Frame("plain"));
}

TEST_F(NetworkManagerTest, WithoutASessionKeyASendEndsTheConnectionWith102) {
    RawPeer peer;
    net->InitNet(0);
    net->SetDesEncryptFun();
    Connect(peer);
    // No key is set in this test. The cipher's failure is logged and comes back as event 102, not
    // as an exception to the sender.
    net->SendMessageSync("x");
    ASSERT_TRUE(StepUntilSeen(2));
    Finish();
    EXPECT_EQ(seen, (Seen{"101", "102"}));
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "Socket WriteMessage ex = "));
}

// The alternative client frames and posts alike but differs in its cipher and send paths.
TEST_F(NetworkManagerTest, SocketClientDifferences) {
    net->InitNet(1);
    ByteBuffer early;
    early.WriteShort(1);
    net->SendMessage(early);
    net->SendMessageSync("x");
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "SocketClient SendMessage clinet is null..."));
    EXPECT_TRUE(LoggedStartingWith(
        LogType::Error, "SocketClient SendMessageSync clinet is null or not connected..."));
    net->SetDesEncryptFun();
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "Not Impl...."));

    RawPeer peer;
    Connect(peer);
    // Both frames go out in one write, so the receiver has to split them by their length prefixes.
    peer.Send(Frame("one") + Frame("two"));
    ASSERT_TRUE(StepUntilSeen(3));
    EXPECT_EQ(seen, (Seen{"101", "104:one", "104:two"}));

    ByteBuffer b;
    b.WriteString("async");
    net->SendMessage(b);
    // SendMessage closes the buffer it is given; a caller cannot fill it again afterwards.
    EXPECT_TRUE(b.isClosed());
    EXPECT_EQ(peer.Read(7), Frame("async"));
    net->SendMessageSync("sync");
    EXPECT_EQ(peer.Read(6), Frame("sync"));
    EXPECT_TRUE(net->IsConnected());

    // Connecting again closes the first connection.
    net->SendConnect();
    EXPECT_TRUE(LoggedStartingWith(LogType::Log, "SocketClient ConnectServer client is not null"));
    EXPECT_TRUE(peer.SeesEnd());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(StepUntilSeen(4));
    peer.Close();
    ASSERT_TRUE(StepUntilSeen(5));
    Finish();
    // The single 103 belongs to the second connection, which the peer closed. The first was closed
    // by reconnecting and left no event.
    EXPECT_EQ(seen, (Seen{"101", "104:one", "104:two", "101", "103"}));
}

TEST_F(NetworkManagerTest, SocketClientReportsAnUnresolvableHostAsAConnectFailure) {
    // The .invalid domain is reserved and never resolves, so the failure comes from the lookup and
    // the port plays no part.
    AppConst::SocketAddress = "no-such-game-server.invalid";
    AppConst::SocketPort = 4000;
    net->InitNet(1);
    net->SendConnect();
    ASSERT_TRUE(StepUntilSeen(1));
    Finish();
    EXPECT_EQ(seen, (Seen{"102"}));
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "OnConnect asr"));
}

TEST_F(NetworkManagerTest, SocketClientReceivesNothingAfterOnRemove) {
    RawPeer peer;
    net->InitNet(1);
    Connect(peer);
    net->socket->OnRemove();
    EXPECT_TRUE(peer.SeesEnd());
    Finish();
    EXPECT_EQ(seen, (Seen{"101"}));
}

}  // namespace
}  // namespace reef::test
