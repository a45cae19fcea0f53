/*
 * Makes the message buffer and the connection manager callable from Lua, and carries queued events
 * back into the scripts. RegisterNetBindings sets up both directions: it lists BindNet as a
 * binding step, which fills a Lua state with the classes and the code table, and it points the
 * script hooks at functions defined here. 64-bit integers cross the border through a Convert
 * specialisation, so no value is silently rounded. Event delivery keeps one cached script function
 * between calls and renews it when its Lua state is gone.
 */
#include "net/lua_net.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/error.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/script_error.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/network_manager.h"
#include "net/protocal.h"
#include "util/util.h"

namespace reef {
namespace {
// A 64-bit integer as the scripts pass it: see ByteBuffer.
struct ScriptLong {
    std::int64_t value;
};
constexpr std::int64_t kExactLimit = std::int64_t(1) << 53;
// 2^63 is exactly a double but 2^63 - 1 is not, so the range test includes -2^63 and excludes
// +2^63.
constexpr double kLongLimit = 9223372036854775808.0;  // 2^63
}  // namespace
}  // namespace reef

namespace reef::lua {
template <>
struct Convert<ScriptLong> {
    // Looks at the type alone: a string such as "abc" passes here and is refused by Get, whose
    // error names the value.
    static bool Check(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TNUMBER || lua_type(L, idx) == LUA_TSTRING;
    }
    static ScriptLong Get(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNUMBER) {
            const double d = lua_tonumber(L, idx);
            // The range test comes before the cast because converting an out-of-range double to
            // int64 is undefined. NaN fails both comparisons and so reaches the errors below.
            if (d >= -kLongLimit && d < kLongLimit && std::floor(d) == d) return {std::int64_t(d)};
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", d);
            // NaN and fractions such as 1.5 get the first message. Infinity equals its own floor,
            // so it falls through to the range error, as 1e19 does.
            if (std::isnan(d) || std::floor(d) != d)
                throw ArgError(idx,
                               std::string("integer expected, got non-integral number ") + text);
            throw ArgError(idx, std::string(text) + " is outside the 64-bit integer range");
        }
        if (lua_type(L, idx) != LUA_TSTRING) ThrowTypeError(L, idx, "integer or decimal string");
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        const std::string_view text(s, n);
        const std::size_t first = text.starts_with('-') ? 1 : 0;
        // from_chars stops quietly at the first character it cannot use, so "12abc" would be read
        // as 12. Checking the digits first rules that out, and first == n catches both "" and a
        // lone "-".
        if (first == n || text.find_first_not_of("0123456789", first) != std::string_view::npos)
            throw ArgError(idx,
                           "integer or decimal string expected, got \"" + std::string(text) + "\"");
        std::int64_t v = 0;
        // Only overflow can fail here, as the text is known to be digits: "9223372036854775808" is
        // refused, while the same digits with "-" are accepted.
        if (std::from_chars(s, s + n, v, 10).ec != std::errc())
            throw ArgError(idx,
                           "\"" + std::string(text) + "\" is outside the 64-bit integer range");
        return {v};
    }
    static int Push(lua_State* L, ScriptLong v) {
        // 9007199254740992 (2^53) still goes out as a number; 9007199254740993 becomes text,
        // because as a double it would turn into its neighbour.
        if (v.value >= -kExactLimit && v.value <= kExactLimit) {
            lua_pushnumber(L, lua_Number(v.value));
        } else {
            const std::string text = std::to_string(v.value);
            lua_pushlstring(L, text.data(), text.size());
        }
        return 1;
    }
};
}  // namespace reef::lua

namespace reef {

void BindNet(lua_State* L) {
    // WriteLong and ReadLong are wrapped in lambdas so that their values pass through
    // Convert<ScriptLong>; the other methods are bound directly.
    lua::Class<ByteBuffer>(L, "ByteBuffer")
        .Static("New", lua::Ctor<ByteBuffer>{}, lua::Ctor<ByteBuffer, std::string>{})
        .Field("buffLen", &ByteBuffer::buffLen)
        .Method("WriteByte", &ByteBuffer::WriteByte)
        .Method("WriteShort", &ByteBuffer::WriteShort)
        .Method("WriteInt", &ByteBuffer::WriteInt)
        .Method("WriteLong", [](ByteBuffer& b, ScriptLong v) { b.WriteLong(v.value); })
        .Method("WriteFloat", &ByteBuffer::WriteFloat)
        .Method("WriteDouble", &ByteBuffer::WriteDouble)
        .Method("WriteString", &ByteBuffer::WriteString)
        .Method("WriteBytes", &ByteBuffer::WriteBytes)
        .Method("WriteBuffer", &ByteBuffer::WriteBuffer)
        .Method("ReadByte", &ByteBuffer::ReadByte)
        .Method("ReadShort", &ByteBuffer::ReadShort)
        .Method("ReadInt", &ByteBuffer::ReadInt)
        .Method("ReadLong", [](ByteBuffer& b) { return ScriptLong{b.ReadLong()}; })
        .Method("ReadFloat", &ByteBuffer::ReadFloat)
        .Method("ReadDouble", &ByteBuffer::ReadDouble)
        .Method("ReadString", &ByteBuffer::ReadString)
        .Method("ReadBytes", &ByteBuffer::ReadBytes)
        .Method("ReadBuffer", &ByteBuffer::ReadBuffer)
        .Method("ToBytes", &ByteBuffer::ToBytes)
        .Method("Flush", &ByteBuffer::Flush)
        .Method("Close", &ByteBuffer::Close);

    lua::Class<NetworkManager>(L, "NetworkManager")
        .Base<Component>()
        .Static("AddEvent", &NetworkManager::AddEvent)
        .Method("OnInit", &NetworkManager::OnInit)
        .Method("InitNet", &NetworkManager::InitNet)
        .Method("SendConnect", &NetworkManager::SendConnect)
        .Method("Close", &NetworkManager::Close)
        .Method("IsConnected", &NetworkManager::IsConnected)
        .Method("SendMessage", [](NetworkManager& m, ByteBuffer& b) { m.SendMessage(b); })
        .Method("SendBufferMessageSync",
                [](NetworkManager& m, ByteBuffer& b) { m.SendBufferMessageSync(b); })
        .Method("SendMessageSync",
                [](NetworkManager& m, std::string_view bytes) { m.SendMessageSync(bytes); })
        .Method("SetDesEncryptFun", &NetworkManager::SetDesEncryptFun)
        .Method("ClearEncryptFun", &NetworkManager::ClearEncryptFun)
        .Method("SetRecvMaxSize", &NetworkManager::SetRecvMaxSize)
        .Method("Unload", &NetworkManager::Unload);

    lua::Enum(L, "Protocal",
              {{"Connect", Protocal::Connect},
               {"Exception", Protocal::Exception},
               {"Disconnect", Protocal::Disconnect},
               {"Message", Protocal::Message}});
}

namespace {
// "Network"."OnSocket", looked up once; a handle left over from a closed script state is
// looked up again.
void DeliverToScripts(int code, std::shared_ptr<ByteBuffer> buffer) {
    // Shared by all calls and unguarded, so delivery must stay on the main thread.
    static std::optional<ScriptFunction> onSocket;
    // The second round serves only a stale handle: the first call fails, the handle is dropped,
    // and the fresh lookup gets the same event. If that fails too, the event is dropped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!onSocket || !*onSocket) onSocket = Util::GetLuaFuncion("Network", "OnSocket");
        if (!onSocket || !*onSocket) return;
        try {
            // Without a buffer the function gets the code alone, so its second parameter is nil in
            // Lua.
            if (buffer)
                onSocket->Call(code, buffer);
            else
                onSocket->Call(code);
            return;
        } catch (const ScriptError&) {
            // Must stand before the Error clause: an error raised by the script itself is passed
            // on, not taken for a stale handle, which would run the handler twice for one event.
            throw;
        } catch (const Error&) {
            onSocket.reset();  // the state it belonged to is closed
        }
    }
}
}  // namespace

void RegisterNetBindings() {
    lua::Bindings::Add("net", &BindNet);
    NetScriptHooks::onSocket = &DeliverToScripts;
    NetScriptHooks::unload = [] { Util::CallLuaMethod("Network", "Unload", false); };
}

}  // namespace reef
