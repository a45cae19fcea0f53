/*
 * Runs Lua snippets against the bound ByteBuffer and NetworkManager classes and checks values,
 * wire bytes and error texts. The snippets of one test share a script state, so a global such as
 * `held` or `b` is still there for the next snippet, while a local ends with its own. Posted
 * events reach `seen` through the hook set by NetTest once a frame is stepped.
 */
#include "net/lua_net.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/lua_run.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;

// The started host of NetTest with a script state that has the engine and network classes.
class LuaNetTest : public NetTest {
protected:
    // Engine classes are bound before the state starts, network classes after it. `hex` wraps gsub
    // in parentheses to drop its second result, the match count.
    void SetUp() override {
        NetTest::SetUp();
        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        state->Start();
        BindNet(state->L());
        Run(R"(
            function hex(s)
                return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
            end
        )");
    }
    // The script state goes first, while the host objects its scripts may refer to still exist.
    void TearDown() override {
        state.reset();
        NetTest::TearDown();
    }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    std::string ErrorOf(const std::string& code) { return ScriptErrorOf(*state, code); }

    std::unique_ptr<lua::State> state;
};

TEST_F(LuaNetTest, BuffLenIsAReadableAndSettableProperty) {
    // `buffLen` is kept apart from the data: set to 2, it still lets all four bytes be read.
    // Asking for 10 bytes returns the 4 there are instead of failing.
    Run(R"(
        local b = ByteBuffer.New("abcd")
        assert(b.buffLen == 4, tostring(b.buffLen))
        b.buffLen = 2
        assert(b.buffLen == 2)
        assert(b:ReadBytes(10) == "abcd", "the length does not cut the data")
        assert(ByteBuffer.New().buffLen == 0)
        held = b
    )");
    EXPECT_THAT(ErrorOf("held.buffLen = 2.5"), HasSubstr("bad value for 'ByteBuffer.buffLen'"));
    EXPECT_THAT(ErrorOf("held.buffLen = 'x'"), HasSubstr("bad value for 'ByteBuffer.buffLen'"));
}

// Every 64-bit value survives read -> write -> read: numbers up to 2^53 in magnitude, decimal
// strings beyond.
TEST_F(LuaNetTest, LongsRoundTripEverySixtyFourBitValue) {
    // 2^53 + 1 has no exact double, so it has to travel as a string; 2^62 has one, yet reads back
    // as a string because it lies past 2^53. The bytes are little-endian: 1 starts with 01. Types
    // are compared as well, since "42" and 42 differ in Lua and the string "42" must come back as
    // a number.
    Run(R"(
        local cases = {
            -- written value, the value read back, its bytes on the wire
            {0, 0, "0000000000000000"},
            {-1, -1, "ffffffffffffffff"},
            {1, 1, "0100000000000000"},
            {2^53, 2^53, "0000000000002000"},
            {-2^53, -2^53, "000000000000e0ff"},
            {"9007199254740993", "9007199254740993", "0100000000002000"},
            {"-9007199254740993", "-9007199254740993", "ffffffffffffdfff"},
            {2^62, "4611686018427387904", "0000000000000040"},
            {"9223372036854775807", "9223372036854775807", "ffffffffffffff7f"},
            {"-9223372036854775808", "-9223372036854775808", "0000000000000080"},
            {-2^63, "-9223372036854775808", "0000000000000080"},
            {"42", 42, "2a00000000000000"},
            {"-0", 0, "0000000000000000"},
        }
        for i, c in ipairs(cases) do
            local w = ByteBuffer.New()
            w:WriteLong(c[1])
            local bytes = w:ToBytes()
            assert(hex(bytes) == c[3], i .. ": wrote " .. hex(bytes))
            local first = ByteBuffer.New(bytes):ReadLong()
            assert(type(first) == type(c[2]) and first == c[2],
                   i .. ": read " .. type(first) .. " " .. tostring(first))
            local again = ByteBuffer.New()
            again:WriteLong(first)
            assert(again:ToBytes() == bytes, i .. ": wrote back " .. hex(again:ToBytes()))
            local second = ByteBuffer.New(again:ToBytes()):ReadLong()
            assert(type(second) == type(first) and second == first, i .. ": read again")
        end
    )");
}

TEST_F(LuaNetTest, WriteLongRefusesWhatIsNotASixtyFourBitInteger) {
    // Each value is pasted in as Lua source, so '1e3' in quotes is a string while 2^63 is a
    // number. 2^63 is one past the largest 64-bit integer; -2^63 still fits, as the round trip
    // above shows.
    const struct {
        const char* value;
        const char* error;
    } cases[] = {
        {"2^63", "9.2233720368547758e+18 is outside the 64-bit integer range"},
        {"-2^64", "-1.8446744073709552e+19 is outside the 64-bit integer range"},
        {"1.5", "integer expected, got non-integral number 1.5"},
        {"0/0", "integer expected, got non-integral number"},
        {"math.huge", "inf is outside the 64-bit integer range"},
        {"'9223372036854775808'", "\"9223372036854775808\" is outside the 64-bit integer range"},
        {"'-9223372036854775809'", "\"-9223372036854775809\" is outside the 64-bit"},
        {"'1e3'", "integer or decimal string expected, got \"1e3\""},
        {"' 12'", "integer or decimal string expected"},
        {"'12 '", "integer or decimal string expected"},
        {"'0x10'", "integer or decimal string expected"},
        {"'+1'", "integer or decimal string expected"},
        {"'-'", "integer or decimal string expected"},
        {"''", "integer or decimal string expected"},
        {"true", "integer or decimal string expected, got boolean"},
        {"nil", "integer or decimal string expected, got nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Run("b = ByteBuffer.New()");
        EXPECT_THAT(
            ErrorOf(std::string("b:WriteLong(") + c.value + ")"),
            HasSubstr(std::string("bad argument #1 to 'ByteBuffer:WriteLong' (") + c.error));
        // A refused value must leave the buffer empty, without even part of its eight bytes.
        EXPECT_EQ(state->Eval<std::string>("return b:ToBytes()"), "");
    }
}

TEST_F(LuaNetTest, ScriptsPostEventsAndInitTheManager) {
    // OnInit needs an instance and so a colon call; AddEvent is called on the class with a dot. An
    // explicit nil and a missing second argument both post an event without a buffer.
    Run(R"(
        local net = GameObject.Find("GameManager"):GetComponent(NetworkManager)
        net:OnInit()
        NetworkManager.AddEvent(101, nil)
        NetworkManager.AddEvent(104, ByteBuffer.New("hi"))
        NetworkManager.AddEvent(103)
    )");
    EXPECT_TRUE(seen.empty());
    Loop::Step(0.02);
    EXPECT_EQ(seen, (std::vector<std::string>{"101", "104:hi", "103"}));
    EXPECT_THAT(ErrorOf("NetworkManager.OnInit()"),
                HasSubstr("bad self to 'NetworkManager:OnInit'"));
}

}  // namespace
}  // namespace reef::test
