-- The sample game's connection to the game server (`reef serve-game --port 18888` during
-- development): connects to AppConst.GameIp:GamePort, logs in with a ByteBuffer message and
-- logs what comes back. Without a server the connect fails (102) and the game goes on.
Network = Network or {}

local function log(text, ...)
    LOG.Log(text, ...)
end

function Network.Connect()
    local net = LuaHelper.GetNetManager()
    if not net then return end
    AppConst.SocketAddress = AppConst.GameIp
    AppConst.SocketPort = tonumber(AppConst.GamePort) or 0
    net:InitNet(0)
    net:SendConnect()
end

local function login()
    local msg = ByteBuffer.New()
    msg:WriteShort(4)
    msg:WriteShort(#"sample")
    msg:WriteString("sample")
    LuaHelper.GetNetManager():SendBufferMessageSync(msg)
end

-- The host looks "Network.OnSocket" up once and keeps that function, so it only notes the
-- connection's last event (Network.lastCode) and forwards to Network.handler, which a reloaded
-- module or a test script may replace.
function Network.OnSocket(code, buffer)
    if code ~= Protocal.Message then Network.lastCode = code end
    return Network.handler(code, buffer)
end

function Network.handler(code, buffer)
    if code == Protocal.Connect then
        log("Network: connected to {0}:{1}", AppConst.SocketAddress, AppConst.SocketPort)
        login()
    elseif code == Protocal.Message then
        local cmd = buffer:ReadShort()
        if cmd == 4 then
            log("Network: server says \"{0}\"", buffer:ReadString(buffer:ReadShort()))
        else
            log("Network: message {0}", cmd)
        end
    elseif code == Protocal.Exception then
        log("Network: no game server at {0}:{1} (102); playing offline", AppConst.SocketAddress,
            AppConst.SocketPort)
    elseif code == Protocal.Disconnect then
        log("Network: the server closed the connection (103)")
    end
end

function Network.Unload()
    log("Network: unloading")
    local net = LuaHelper.GetNetManager()
    if net then net:Close() end
end

return Network
