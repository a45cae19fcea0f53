-- Connects to `reef serve-game` (port in REEF_GAME_PORT), logs in, asks for a burst of three
-- messages and a close, and checks that the events arrive in order: 101, the replies, 103.
local port = tonumber(os.getenv("REEF_GAME_PORT") or "")
assert(port, "REEF_GAME_PORT is not set")

local events = {}
Network = Network or {}
function Network.OnSocket(code, buffer)
    if code ~= 104 then
        events[#events + 1] = tostring(code)
        return
    end
    local cmd = buffer:ReadShort()
    if cmd == 4 then
        local len = buffer:ReadShort()
        events[#events + 1] = "login:" .. buffer:ReadString(len)
    elseif cmd == 2 then
        events[#events + 1] = "burst:" .. buffer:ReadInt()
    else
        events[#events + 1] = "cmd:" .. cmd
    end
end

-- The sample game's own Network module tried its server when Main ran; let that attempt end
-- (its event comes here too) before this session starts.
for _ = 1, 600 do
    if #events > 0 then break end
    coroutine.yield()
end
events = {}

local net = LuaHelper.GetNetManager()
assert(net, "no NetworkManager")
AppConst.SocketAddress = "127.0.0.1"
AppConst.SocketPort = port
net:InitNet(0)
net:SendConnect()

local function waitFor(n)
    for _ = 1, 600 do
        if #events >= n then return end
        coroutine.yield()
    end
    error("timed out waiting for event " .. n .. "; got: " .. table.concat(events, " "))
end

waitFor(1)
assert(events[1] == "101", "first event: " .. tostring(events[1]))

local login = ByteBuffer.New()
login:WriteShort(4)
login:WriteShort(#"reef")
login:WriteString("reef")
net:SendBufferMessageSync(login)

local burst = ByteBuffer.New()
burst:WriteShort(2)
burst:WriteInt(3)
burst:WriteInt(16)
net:SendBufferMessageSync(burst)

local close = ByteBuffer.New()
close:WriteShort(3)
close:WriteInt(0)
net:SendBufferMessageSync(close)

waitFor(6)
local got = table.concat(events, " ")
assert(got == "101 login:welcome, reef burst:0 burst:1 burst:2 103", got)
