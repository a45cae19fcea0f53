-- pairs and next for host views: a table whose metatable has __pairs (and __next) is walked
-- through them, as Lua 5.2 does, so a live view of a host list iterates like a table. Other
-- tables are walked as before.
local rawnext, rawpairs, getmetatable, type = next, pairs, getmetatable, type

local function hook(t, name)
    local mt = getmetatable(t)
    return type(mt) == "table" and rawget(mt, name) or nil
end

function next(t, k)
    local n = hook(t, "__next")
    if n then return n(t, k) end
    return rawnext(t, k)
end

function pairs(t)
    local p = hook(t, "__pairs")
    if p then return p(t) end
    if type(t) ~= "table" then
        error("bad argument #1 to 'pairs' (table expected, got " .. type(t) .. ")", 2)
    end
    return rawpairs(t)
end
