-- Vector2: {x, y} with arithmetic. Vector2.zero and friends make a new vector on each read;
-- v.magnitude, v.normalized and v.sqrMagnitude are computed on read.
local sqrt, acos, max, min = math.sqrt, math.acos, math.max, math.min
local rawget, setmetatable, type, format = rawget, setmetatable, type, string.format
local Mathf = require "Mathf"
local clamp, clamp01 = Mathf.Clamp, Mathf.Clamp01

local Vector2 = {}
local statics, props = {}, {}

local function new(x, y)
    return setmetatable({x = x or 0, y = y or 0}, Vector2)
end

Vector2.__index = function(v, key)
    local m = rawget(Vector2, key)
    if m ~= nil then return m end
    local p = props[key]
    if p then return p(v) end
end

Vector2.New = new

function Vector2:Set(x, y)
    self.x, self.y = x or 0, y or 0
    return self
end

function Vector2:Get()
    return self.x, self.y
end

function Vector2:Clone()
    return new(self.x, self.y)
end

function Vector2.Dot(a, b)
    return a.x * b.x + a.y * b.y
end

function Vector2.SqrMagnitude(v)
    return v.x * v.x + v.y * v.y
end

function Vector2.Magnitude(v)
    return sqrt(v.x * v.x + v.y * v.y)
end

function Vector2.Normalize(v)
    local m = Vector2.Magnitude(v)
    if m > 1e-5 then return new(v.x / m, v.y / m) end
    return new(0, 0)
end

function Vector2.Distance(a, b)
    local dx, dy = a.x - b.x, a.y - b.y
    return sqrt(dx * dx + dy * dy)
end

function Vector2.LerpUnclamped(a, b, t)
    return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
end

function Vector2.Lerp(a, b, t)
    return Vector2.LerpUnclamped(a, b, clamp01(t))
end

function Vector2.Angle(a, b)
    local d = sqrt(Vector2.SqrMagnitude(a) * Vector2.SqrMagnitude(b))
    if d < 1e-15 then return 0 end
    return acos(clamp(Vector2.Dot(a, b) / d, -1, 1)) * Mathf.Rad2Deg
end

function Vector2.MoveTowards(current, target, maxDelta)
    local dx, dy = target.x - current.x, target.y - current.y
    local d = sqrt(dx * dx + dy * dy)
    if d <= maxDelta or d == 0 then return new(target.x, target.y) end
    return new(current.x + dx / d * maxDelta, current.y + dy / d * maxDelta)
end

function Vector2.Scale(a, b)
    return new(a.x * b.x, a.y * b.y)
end

function Vector2.Max(a, b)
    return new(max(a.x, b.x), max(a.y, b.y))
end

function Vector2.Min(a, b)
    return new(min(a.x, b.x), min(a.y, b.y))
end

Vector2.__add = function(a, b) return new(a.x + b.x, a.y + b.y) end
Vector2.__sub = function(a, b) return new(a.x - b.x, a.y - b.y) end
Vector2.__unm = function(v) return new(-v.x, -v.y) end
Vector2.__div = function(v, d) return new(v.x / d, v.y / d) end

Vector2.__mul = function(a, b)
    if type(a) == "number" then return new(b.x * a, b.y * a) end
    if type(b) == "number" then return new(a.x * b, a.y * b) end
    error("Vector2 can only be multiplied by a number (use Vector2.Scale)", 2)
end

-- Equal when the squared distance is below 1e-10.
Vector2.__eq = function(a, b)
    local dx, dy = a.x - b.x, a.y - b.y
    return dx * dx + dy * dy < 1e-10
end

Vector2.__tostring = function(v)
    return format("(%.2f, %.2f)", v.x, v.y)
end

function statics.zero() return new(0, 0) end
function statics.one() return new(1, 1) end
function statics.up() return new(0, 1) end
function statics.down() return new(0, -1) end
function statics.left() return new(-1, 0) end
function statics.right() return new(1, 0) end

props.magnitude = Vector2.Magnitude
props.sqrMagnitude = Vector2.SqrMagnitude
props.normalized = Vector2.Normalize

setmetatable(Vector2, {
    __index = function(_, key)
        local s = statics[key]
        if s then return s() end
    end,
    __call = function(_, x, y) return new(x, y) end,
})

_G.Vector2 = Vector2
return Vector2
