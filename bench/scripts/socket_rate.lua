-- Messages per second delivered to a Lua "Network.OnSocket" handler: asks `reef serve-game`
-- (port in REEF_GAME_PORT) for a burst of COUNT 64-byte messages and times their arrival.
local port = assert(tonumber(os.getenv("REEF_GAME_PORT") or ""), "REEF_GAME_PORT is not set")
local count = tonumber(os.getenv("COUNT") or "") or 200000
local received, connected = 0, false
-- The sample's Network.OnSocket (kept by the host) forwards here.
function Network.handler(code, buffer)
    if code == 101 then connected = true
    elseif code == 104 then
        buffer:ReadShort()
        buffer:ReadInt()
        received = received + 1
    end
end
local net = LuaHelper.GetNetManager()
AppConst.SocketAddress = "127.0.0.1"
AppConst.SocketPort = port
net:InitNet(0)
net:SendConnect()
while not connected do coroutine.yield() end
local burst = ByteBuffer.New()
burst:WriteShort(2)
burst:WriteInt(count)
burst:WriteInt(64)
local sc = package.loaded["socket.core"]
local now = (sc and sc.gettime) or os.clock
local start = now()
net:SendBufferMessageSync(burst)
while received < count do coroutine.yield() end
local elapsed = now() - start
print(string.format("delivered %d messages to Network.OnSocket in %.3f s: %.0f messages/s",
                    count, elapsed, count / elapsed))
