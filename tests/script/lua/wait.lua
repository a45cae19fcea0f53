-- Frame waits: a scheduler coroutine counts the frames while the test waits for them.
local ticks = 0
coroutine.start(function()
    while true do
        coroutine.step(1)
        ticks = ticks + 1
    end
end)

for _ = 1, 5 do coroutine.yield() end
assert(ticks == 5, "5 yields saw " .. ticks .. " frames")
coroutine.step(3)
assert(ticks == 8, "step(3) ended after " .. ticks - 5 .. " frames")
-- 0.5 s of game time: 15 frames of 1/30 s under --fast (one more for rounding).
coroutine.wait(0.5)
assert(ticks >= 23 and ticks <= 24, "wait(0.5) ended after " .. ticks - 8 .. " frames")
