/*
 * Drives a NetworkClient against a RawPeer on the loopback interface and compares the events that
 * reach the script hook: 101 for a connection, 104 with a payload for a message, 103 for an end of
 * stream and 102 for a failure. The client's I/O thread queues events, and they show up in `seen`
 * when a frame is stepped. Tests therefore wait with Received or StepUntil before they compare,
 * and call Finish, which joins that thread, before they claim that nothing more came.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/network_client.h"
#include "tests/net/net_fixture.h"
#include "tests/support/http_server.h"

namespace reef::test {
namespace {

using Seen = std::vector<std::string>;

class NetworkClientTest : public NetTest {};

// A stream fed chunk by chunk; after each chunk has been taken in, the messages delivered so
// far. Each chunk is read on its own: the next is sent only once the client has it.
struct ChunkCase {
    const char* name;
    // The second of each pair is the whole list delivered so far, not just what its chunk added,
    // and leaves out the leading "101".
    std::vector<std::pair<std::string, Seen>> chunks;
    int recvMaxSize = 0;  // 0: the default receive size
};

std::vector<ChunkCase> ChunkCases() {
    using namespace std::string_literals;
    // The s suffix on literals such as "\0\x05"s keeps the zero byte, which would otherwise end
    // the string at once.
    std::vector<ChunkCase> cases = {
        {"two messages in one chunk", {{Frame("ab") + Frame("cde"), {"104:ab", "104:cde"}}}},
        {"one message in three chunks", {{"\0\x05"s + "ab", {}}, {"c", {}}, {"de", {"104:abcde"}}}},
        {"a chunk ending right after a prefix",
         {{Frame("xy") + "\0\x03"s, {"104:xy"}}, {"abc", {"104:xy", "104:abc"}}}},
        {"a zero-length frame followed by bytes", {{Frame("") + Frame("A"), {"104:", "104:A"}}}},
        {"a zero-length frame alone waits for the next chunk",
         {{Frame(""), {}}, {Frame("B"), {"104:", "104:B"}}}},
        {"a receive buffer smaller than the messages",
         {{Frame("0123456789") + Frame("abc"), {"104:0123456789", "104:abc"}}},
         3},
        {"a message longer than the receive buffer",
         {{Frame(std::string(20000, 'z')), {"104:" + std::string(20000, 'z')}}}},
    };
    // "hello", an empty frame, "w", each byte its own chunk.
    const std::string stream = Frame("hello") + Frame("") + Frame("w");
    // The stream has 12 bytes: "hello" with its prefix takes indexes 0 to 6, the empty frame 7 and
    // 8, "w" with its prefix 9 to 11. So index 6 completes "hello" and index 11 completes "w",
    // while the empty frame, whole at index 8, comes out at index 9.
    ChunkCase every{"a frame split at every byte", {}};
    for (std::size_t i = 0; i < stream.size(); ++i) {
        Seen so_far;
        if (i >= 6) so_far.push_back("104:hello");
        if (i >= 9) so_far.push_back("104:");  // the empty frame, once a byte follows it
        if (i >= 11) so_far.push_back("104:w");
        every.chunks.push_back({stream.substr(i, 1), so_far});
    }
    cases.push_back(every);
    return cases;
}

TEST_F(NetworkClientTest, CutsTheStreamIntoMessagesWhateverTheChunks) {
    for (const auto& c : ChunkCases()) {
        SCOPED_TRACE(c.name);
        seen.clear();
        RawPeer peer;
        net->InitNet(0);
        if (c.recvMaxSize) net->SetRecvMaxSize(c.recvMaxSize);
        Connect(peer);
        // Received compares against the bytes of the current connection, so the count starts again
        // with each case's new client.
        std::uint64_t sent = 0;
        for (const auto& [chunk, expected] : c.chunks) {
            peer.Send(chunk);
            sent += chunk.size();
            // Waiting here keeps two chunks from merging into one read, and means the chunk's
            // messages are queued before the single frame below.
            ASSERT_TRUE(Received(sent));
            Loop::Step(0.02);
            Seen want{"101"};
            want.insert(want.end(), expected.begin(), expected.end());
            ASSERT_EQ(seen, want) << "after " << sent << " bytes";
        }
        peer.Close();
        ASSERT_TRUE(StepUntil([&] { return seen.back() == "103"; }));
        // Finish joins the I/O thread and delivers what is left, so an extra event after the 103
        // would change this size.
        const std::size_t before = seen.size();
        Finish();
        EXPECT_EQ(seen.size(), before) << "nothing after the end of the connection";
        // The receive size is static and outlives the client, so it is put back to keep the case
        // that uses 3 from affecting the next ones.
        NetworkClient::MAX_READ = 8192;
    }
}

// How a connection ends, after some bytes: exactly one 102 or 103, after the messages that
// were complete, and never a message made of the incomplete rest.
struct EndCase {
    const char* name;
    std::string bytes;
    bool reset;  // RST instead of FIN
    // Unlike the lists in ChunkCase, this one includes the "101".
    Seen expected;
};

TEST_F(NetworkClientTest, EveryConnectionEndsInExactlyOneEvent) {
    using namespace std::string_literals;
    // In the garbage case \x7f\xff reads as a prefix announcing 32767 bytes, of which five follow,
    // so the decoder is still waiting when the stream ends and no message comes of it.
    const std::vector<EndCase> cases = {
        {"a length prefix followed by nothing, then close", "\0\x05"s, false, {"101", "103"}},
        {"a connection reset mid-frame", "\0\x05"s + "AB", true, {"101", "102"}},
        {"a reset after a whole message", Frame("m"), true, {"101", "104:m", "102"}},
        {"garbage after the last message, then close",
         Frame("ok") + "\x7f\xff junk",
         false,
         {"101", "104:ok", "103"}},
        {"close right away", "", false, {"101", "103"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        RawPeer peer;
        net->InitNet(0);
        Connect(peer);
        if (!c.bytes.empty()) {
            peer.Send(c.bytes);
            // The bytes must be taken in before the peer goes on, because a reset can discard data
            // the client has not read yet.
            ASSERT_TRUE(Received(c.bytes.size()));
        }
        if (c.reset)
            peer.Reset();
        else
            peer.Close();
        // Reaching the expected count is not enough: Finish then flushes the queue, so that a
        // second closing event would make the comparison fail.
        ASSERT_TRUE(StepUntil([&] { return seen.size() >= c.expected.size(); }));
        Finish();
        EXPECT_EQ(seen, c.expected);
        EXPECT_FALSE(net->IsConnected());
    }
    // Log lines gather over all the cases, so they are checked once after the loop.
    EXPECT_TRUE(LoggedStartingWith(LogType::Error, "SocketClient OnRead bytesRead < 1"));
    EXPECT_TRUE(LoggedStartingWith(LogType::Warning, "OnRead ex = "));
    EXPECT_TRUE(LoggedStartingWith(LogType::Warning, "Time:"));
}

TEST_F(NetworkClientTest, ANewConnectionDoesNotInheritTheRestOfTheOldStream) {
    using namespace std::string_literals;
    RawPeer peer;
    Connect(peer);
    // The prefix announces 9 bytes and 3 arrive, which leaves 5 bytes in the client counting the
    // prefix.
    peer.Send("\0\x09"s + "abc");  // a message that never completes
    ASSERT_TRUE(Received(5));
    peer.Close();
    ASSERT_TRUE(StepUntil([&] { return seen.back() == "103"; }));

    // The same client connects again, without InitNet. Had the old rest been kept, the missing 6
    // bytes would come from the new frame, giving a message of "abc", the prefix 00 05 and "fres".
    net->SendConnect();
    ASSERT_TRUE(peer.Accept());
    peer.Send(Frame("fresh"));
    ASSERT_TRUE(StepUntilSeen(4));
    EXPECT_EQ(seen, (Seen{"101", "103", "101", "104:fresh"}));
}

// Received buffers share their chunk's memory; a held buffer keeps it, a copy owns its bytes.
TEST_F(NetworkClientTest, ReceivedBuffersOutliveTheConnectionAndCopiesOwnTheirBytes) {
    std::vector<std::shared_ptr<ByteBuffer>> kept;
    std::vector<ByteBuffer> copies;
    // This replaces the hook of the fixture, so `seen` holds bare codes here. The copy is made
    // before anything is read, while the buffer still stands at its first byte.
    NetScriptHooks::onSocket = [&](int code, std::shared_ptr<ByteBuffer> b) {
        seen.push_back(std::to_string(code));
        if (!b) return;
        kept.push_back(b);
        copies.push_back(*b);
    };
    RawPeer peer;
    Connect(peer);
    peer.Send(Frame("first") + Frame("second"));
    ASSERT_TRUE(StepUntilSeen(3));
    // Reading moves the position of this buffer alone: after the client is gone it goes on with
    // "irst", while its copy still starts at "first".
    EXPECT_EQ(kept[0]->ReadByte(), 'f');
    Finish();
    EXPECT_EQ(kept[0]->ReadBytes(10), "irst");
    EXPECT_EQ(kept[1]->ReadString(10), "second");
    kept.clear();  // the chunk's memory goes with the last held buffer
    EXPECT_EQ(copies[0].ReadBytes(10), "first");
    EXPECT_EQ(copies[1].buffLen, 6);
    EXPECT_EQ(copies[1].ToBytes(), "second");
}

TEST_F(NetworkClientTest, ALocalCloseEndsDeliveryWithoutAnEvent) {
    RawPeer peer;
    Connect(peer);
    EXPECT_TRUE(net->IsConnected());
    peer.Send(Frame("before"));
    ASSERT_TRUE(StepUntilSeen(2));
    net->Close();
    EXPECT_FALSE(net->IsConnected());
    EXPECT_TRUE(peer.SeesEnd());
    // The client has closed its side, so this write may fail; either outcome will do, as the test
    // is about what the client delivers.
    try {
        peer.Send(Frame("after") + "\x01\x02 garbage");
    } catch (const std::exception&) {
    }
    Finish();
    EXPECT_EQ(seen, (Seen{"101", "104:before"}));
}

TEST_F(NetworkClientTest, CipherHooksTransformEachPayload) {
    RawPeer peer;
    // The hooks are set on the client itself, so it has to exist before Connect, which keeps a
    // client that is already there.
    net->InitNet(0);
    // The first function enciphers what is sent, the second deciphers what is received.
    client()->SetEncryptFun(
        [](std::string_view s) { return "<" + std::string(s) + ">"; },
        [](std::string_view s) { return std::string(s.rbegin(), s.rend()) + "!"; });
    Connect(peer);
    // The prefix counts the bytes on the wire, not the deciphered ones.
    peer.Send(Frame("abc") + Frame("de"));
    ASSERT_TRUE(StepUntilSeen(3));
    EXPECT_EQ(seen, (Seen{"101", "104:cba!", "104:ed!"}));

    net->SendMessageSync("hi");
    // "<hi>" has 4 bytes and the prefix 2, so the outgoing length too is that of the enciphered
    // payload.
    EXPECT_EQ(peer.Read(6), Frame("<hi>"));
    // Clearing the hooks works on the open connection, in both directions.
    net->ClearEncryptFun();
    net->SendMessageSync("hi");
    EXPECT_EQ(peer.Read(4), Frame("hi"));
    peer.Send(Frame("plain"));
    ASSERT_TRUE(StepUntilSeen(4));
    EXPECT_EQ(seen.back(), "104:plain");
}

TEST_F(NetworkClientTest, AFailingDecipherDeliversWhatCameBeforeAndEndsWith102) {
    RawPeer peer;
    net->InitNet(0);
    // A null function leaves its direction unchanged. The throw happens while the second of three
    // frames is handled, so "good" is still delivered, the connection ends with 102, and "never"
    // is dropped although it arrived whole.
    client()->SetEncryptFun(nullptr, [](std::string_view s) -> std::string {
        if (s == "bad") throw Error("cannot decipher");
        return std::string(s);
    });
    Connect(peer);
    peer.Send(Frame("good") + Frame("bad") + Frame("never"));
    ASSERT_TRUE(StepUntilSeen(3));
    Finish();
    EXPECT_EQ(seen, (Seen{"101", "104:good", "102"}));
    EXPECT_TRUE(LoggedStartingWith(LogType::Warning, "OnRead ex = cannot decipher"));
}

TEST_F(NetworkClientTest, ConnectFailuresPost102Once) {
    ClosedPort refused;
    struct Case {
        const char* name;
        std::string host;
        int port;
        std::string log;
    };
    // Names under .invalid are reserved and never resolve, and 70000 is above the highest port,
    // 65535. Connect cannot be used for these cases, since it insists on a 101.
    const std::vector<Case> cases = {
        {"a name that resolves to nothing", "no-such-game-server.invalid", 4000, "host invalid"},
        {"no host name", "", 4000, "host invalid"},
        {"a port out of range", "127.0.0.1", 70000, "ConnectServer"},
        {"a refused connection", "127.0.0.1", refused.port(), "OnConnect asr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        AppConst::SocketAddress = c.host;
        AppConst::SocketPort = c.port;
        net->InitNet(0);
        net->SendConnect();
        ASSERT_TRUE(StepUntilSeen(1));
        EXPECT_TRUE(LoggedStartingWith(LogType::Error, c.log));
        // No socket is left: a send says so.
        net->SendMessageSync("x");
        EXPECT_TRUE(LoggedStartingWith(LogType::Error,
                                       "NetworkClient DirectSendMessage m_socket is null..."));
        // Joining the I/O thread first makes the comparison catch a second 102.
        Finish();
        EXPECT_EQ(seen, (Seen{"102"}));
    }
}

TEST_F(NetworkClientTest, PayloadsUpTo65535BytesAreFramedLongerOnesRefused) {
    RawPeer peer;
    Connect(peer);
    net->SendMessageSync(std::string(65535, 'a'));
    const std::string got = peer.Read(2 + 65535);
    ASSERT_EQ(got.size(), 2u + 65535);
    EXPECT_EQ(got.substr(0, 2), "\xff\xff");
    EXPECT_EQ(got.find_first_not_of('a', 2), std::string::npos);

    ByteBuffer big;
    // One byte more than a 2-byte length can express.
    big.WriteBytes(std::string(65536, 'b'));
    net->SendBufferMessageSync(big);
    EXPECT_TRUE(LoggedStartingWith(
        LogType::Error, "NetworkClient.SendMessageSync: a payload of 65536 bytes does not fit"));
    // An enciphered payload is measured as it goes on the wire.
    client()->SetEncryptFun([](std::string_view s) { return std::string(s) + "+"; }, nullptr);
    // The payload alone would fit, but the added "+" makes it 65536 bytes.
    net->SendMessageSync(std::string(65535, 'c'));
    client()->SetEncryptFun(nullptr, nullptr);

    // Nothing of the refused payloads went out, and the connection is still up.
    net->SendMessageSync("end");
    EXPECT_EQ(peer.Read(5), Frame("end"));
    EXPECT_TRUE(net->IsConnected());
    Finish();
    // A refused payload is logged and posts no event.
    EXPECT_EQ(seen, (Seen{"101"}));
}

TEST_F(NetworkClientTest, SendsRacingAResetEndTheConnectionOnce) {
    RawPeer peer;
    Connect(peer);
    peer.Reset();
    // The reset may be noticed by a send on this thread or by the receive on the I/O thread;
    // enough sends are made for both to meet it, and the two must not each post an ending.
    for (int i = 0; i < 200; ++i) net->SendMessageSync(std::string(1000, 'x'));
    ASSERT_TRUE(StepUntilSeen(2));
    Finish();
    // A failed send takes the socket's pending reset, so the receive may then see a plain end
    // of stream: either way the connection ends once.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "101");
    EXPECT_TRUE(seen[1] == "102" || seen[1] == "103") << seen[1];
}

TEST_F(NetworkClientTest, ConnectsOverIpv6) {
    // Held by pointer so that construction can fail inside the try block, as it does where ::1
    // cannot be bound, and the peer still outlives that block.
    std::unique_ptr<RawPeer> peer;
    try {
        peer = std::make_unique<RawPeer>(true);
    } catch (const std::exception&) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    Connect(*peer, "::1");
    peer->Send(Frame("six"));
    ASSERT_TRUE(StepUntilSeen(2));
    net->SendMessageSync("back");
    EXPECT_EQ(peer->Read(6), Frame("back"));
    EXPECT_EQ(seen, (Seen{"101", "104:six"}));
}

}  // namespace
}  // namespace reef::test
