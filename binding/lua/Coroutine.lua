-- Waits for script coroutines, resumed by the host's frame driver:
--   coroutine.start(f, ...)         create and run to the first wait; returns the coroutine
--   coroutine.stop(co)              never resume co again
--   coroutine.wait(seconds)         game time (scaled), counted from the next frame
--   coroutine.step(n)               n frames (default 1)
--   coroutine.waitforfixedupdate()  the next fixed step
--   coroutine.waitforendofframe()   after this frame's LateUpdate
-- A wait never ends in the frame it began (end of frame excepted). Errors in a resumed
-- coroutine are logged with its traceback; the coroutine is dropped.
local host = require "binding.host"
local create, resume, running, yield = coroutine.create, coroutine.resume, coroutine.running, coroutine.yield
local traceback, tostring, error = debug.traceback, tostring, error

local timers, frames, fixed, ends = {}, {}, {}, {}
local stopped = setmetatable({}, {__mode = "k"})

local function run(co, ...)
    if stopped[co] then return end
    local ok, err = resume(co, ...)
    if not ok then host.logerror(traceback(co, tostring(err))) end
end

local function current(name)
    local co = running()
    if co == nil then error("coroutine." .. name .. " must be called inside a coroutine", 3) end
    return co
end

function coroutine.start(f, ...)
    local co = create(f)
    run(co, ...)
    return co
end

function coroutine.stop(co)
    if co then stopped[co] = true end
end

function coroutine.wait(seconds)
    timers[#timers + 1] = {co = current("wait"), left = seconds or 0, frame = host.frame()}
    return yield()
end

function coroutine.step(n)
    frames[#frames + 1] = {co = current("step"), left = n or 1, frame = host.frame()}
    return yield()
end

function coroutine.waitforfixedupdate()
    fixed[#fixed + 1] = {co = current("waitforfixedupdate"), step = host.fixedstep()}
    return yield()
end

function coroutine.waitforendofframe()
    ends[#ends + 1] = current("waitforendofframe")
    return yield()
end

local M = {}

-- After the frame's Update. Entries added while resuming wait for the next frame.
function M._frame(dt)
    local frame = host.frame()
    local ready = {}
    local list = timers
    timers = {}
    for i = 1, #list do
        local e = list[i]
        if not stopped[e.co] then
            if e.frame < frame then e.left = e.left - dt end
            if e.frame < frame and e.left <= 1e-6 then
                ready[#ready + 1] = e.co
            else
                timers[#timers + 1] = e
            end
        end
    end
    list = frames
    frames = {}
    for i = 1, #list do
        local e = list[i]
        if not stopped[e.co] then
            if e.frame < frame then e.left = e.left - 1 end
            if e.frame < frame and e.left <= 0 then
                ready[#ready + 1] = e.co
            else
                frames[#frames + 1] = e
            end
        end
    end
    for i = 1, #ready do run(ready[i]) end
end

-- After LateUpdate.
function M._late()
    local list = ends
    ends = {}
    for i = 1, #list do run(list[i]) end
end

-- After FixedUpdate.
function M._fixed()
    local step = host.fixedstep()
    local list = fixed
    fixed = {}
    for i = 1, #list do
        local e = list[i]
        if e.step < step then
            run(e.co)
        elseif not stopped[e.co] then
            fixed[#fixed + 1] = e
        end
    end
end

return M
