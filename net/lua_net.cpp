#include "net/lua_net.h"

#include <optional>

#include "engine/error.h"
#include "net/byte_buffer.h"
#include "net/net_script_hooks.h"
#include "net/network_manager.h"
#include "net/protocal.h"
#include "binding/bindings.h"
#include "binding/class.h"
#include "binding/script_error.h"
#include "script/util.h"

namespace reef {

void BindNet(lua_State* L) {
    lua::Class<ByteBuffer>(L, "ByteBuffer")
        .Static("New", lua::Ctor<ByteBuffer>{}, lua::Ctor<ByteBuffer, std::string>{})
        .Method("WriteByte", &ByteBuffer::WriteByte)
        .Method("WriteShort", &ByteBuffer::WriteShort)
        .Method("WriteInt", &ByteBuffer::WriteInt)
        .Method("WriteLong", &ByteBuffer::WriteLong)
        .Method("WriteFloat", &ByteBuffer::WriteFloat)
        .Method("WriteDouble", &ByteBuffer::WriteDouble)
        .Method("WriteString", &ByteBuffer::WriteString)
        .Method("WriteBytes", &ByteBuffer::WriteBytes)
        .Method("WriteBuffer", &ByteBuffer::WriteBuffer)
        .Method("ReadByte", &ByteBuffer::ReadByte)
        .Method("ReadShort", &ByteBuffer::ReadShort)
        .Method("ReadInt", &ByteBuffer::ReadInt)
        .Method("ReadLong", &ByteBuffer::ReadLong)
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
    static std::optional<ScriptFunction> onSocket;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!onSocket || !*onSocket) onSocket = Util::GetLuaFuncion("Network", "OnSocket");
        if (!onSocket || !*onSocket) return;
        try {
            if (buffer)
                onSocket->Call(code, buffer);
            else
                onSocket->Call(code);
            return;
        } catch (const ScriptError&) {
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
