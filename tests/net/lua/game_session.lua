-- Connects to `reef serve-game` (port in REEF_GAME_PORT), logs in, asks for a burst of three
-- messages and a close, and checks that the events arrive in order: 101, the replies, 103.
local port = tonumber(os.getenv("REEF_GAME_PORT") or "")
assert(port, "REEF_GAME_PORT is not set")

local events = {}
assert(Network and Network.OnSocket, "the sample's Network module is not loaded")
function Network.handler(code, buffer)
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

-- Waits are in real time: with --fast, frames run back to back and say nothing about how long
-- the server has had. A wait that runs out fails the script, naming what it waited for (`what`
-- is a text, or a function giving one when the wait fails).
local gettime = require("socket.core").gettime
local function waitUntil(done, seconds, what)
    local deadline = gettime() + seconds
    while not done() do
        if gettime() > deadline then
            if type(what) == "function" then what = what() end
            error("timed out after " .. seconds .. " s waiting for " .. what, 2)
        end
        coroutine.yield()
    end
end

-- The sample game's own Network module tried its server when Main ran; let that attempt end
-- (its event may come here too) before this session starts.
waitUntil(function() return Network.lastCode ~= nil end, 10,
          "the sample's own connection attempt to end (Network.lastCode)")
events = {}

local net = LuaHelper.GetNetManager()
assert(net, "no NetworkManager")
AppConst.SocketAddress = "127.0.0.1"
AppConst.SocketPort = port
net:InitNet(0)
net:SendConnect()

local function waitFor(n)
    waitUntil(function() return #events >= n end, 20, function()
        return "event " .. n .. "; got: " .. table.concat(events, " ")
    end)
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
