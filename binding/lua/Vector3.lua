-- Vector3: {x, y, z} with arithmetic. Vector3.zero and friends make a new vector on each read;
-- v.magnitude, v.normalized and v.sqrMagnitude are computed on read.
local sqrt, acos, max, min = math.sqrt, math.acos, math.max, math.min
local rawget, setmetatable, type, format = rawget, setmetatable, type, string.format
local Mathf = require "Mathf"
local clamp, clamp01 = Mathf.Clamp, Mathf.Clamp01

local Vector3 = {}
local statics, props = {}, {}

local function new(x, y, z)
    return setmetatable({x = x or 0, y = y or 0, z = z or 0}, Vector3)
end

Vector3.__index = function(v, key)
    local m = rawget(Vector3, key)
    if m ~= nil then return m end
    local p = props[key]
    if p then return p(v) end
end

Vector3.New = new

function Vector3:Set(x, y, z)
    self.x, self.y, self.z = x or 0, y or 0, z or 0
    return self
end

function Vector3:Get()
    return self.x, self.y, self.z
end

function Vector3:Clone()
    return new(self.x, self.y, self.z)
end

function Vector3.Dot(a, b)
    return a.x * b.x + a.y * b.y + a.z * b.z
end

function Vector3.Cross(a, b)
    return new(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end

function Vector3.SqrMagnitude(v)
    return v.x * v.x + v.y * v.y + v.z * v.z
end

function Vector3.Magnitude(v)
    return sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
end

-- A new vector of length 1 in the same direction; zero for (nearly) zero vectors.
function Vector3.Normalize(v)
    local m = Vector3.Magnitude(v)
    if m > 1e-5 then return new(v.x / m, v.y / m, v.z / m) end
    return new(0, 0, 0)
end

function Vector3.Distance(a, b)
    local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
    return sqrt(dx * dx + dy * dy + dz * dz)
end

function Vector3.LerpUnclamped(a, b, t)
    return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end

function Vector3.Lerp(a, b, t)
    return Vector3.LerpUnclamped(a, b, clamp01(t))
end

-- Unsigned angle in degrees.
function Vector3.Angle(a, b)
    local d = sqrt(Vector3.SqrMagnitude(a) * Vector3.SqrMagnitude(b))
    if d < 1e-15 then return 0 end
    return acos(clamp(Vector3.Dot(a, b) / d, -1, 1)) * Mathf.Rad2Deg
end

function Vector3.MoveTowards(current, target, maxDelta)
    local dx, dy, dz = target.x - current.x, target.y - current.y, target.z - current.z
    local d = sqrt(dx * dx + dy * dy + dz * dz)
    if d <= maxDelta or d == 0 then return new(target.x, target.y, target.z) end
    return new(current.x + dx / d * maxDelta, current.y + dy / d * maxDelta,
               current.z + dz / d * maxDelta)
end

function Vector3.Scale(a, b)
    return new(a.x * b.x, a.y * b.y, a.z * b.z)
end

function Vector3.Max(a, b)
    return new(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z))
end

function Vector3.Min(a, b)
    return new(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z))
end

function Vector3.ClampMagnitude(v, maxLength)
    local sq = Vector3.SqrMagnitude(v)
    if sq > maxLength * maxLength then
        local f = maxLength / sqrt(sq)
        return new(v.x * f, v.y * f, v.z * f)
    end
    return new(v.x, v.y, v.z)
end

function Vector3.Project(v, normal)
    local sq = Vector3.SqrMagnitude(normal)
    if sq < 1e-15 then return new(0, 0, 0) end
    local f = Vector3.Dot(v, normal) / sq
    return new(normal.x * f, normal.y * f, normal.z * f)
end

Vector3.__add = function(a, b)
    return new(a.x + b.x, a.y + b.y, a.z + b.z)
end

Vector3.__sub = function(a, b)
    return new(a.x - b.x, a.y - b.y, a.z - b.z)
end

Vector3.__unm = function(v)
    return new(-v.x, -v.y, -v.z)
end

Vector3.__mul = function(a, b)
    if type(a) == "number" then return new(b.x * a, b.y * a, b.z * a) end
    if type(b) == "number" then return new(a.x * b, a.y * b, a.z * b) end
    error("Vector3 can only be multiplied by a number (use Vector3.Scale)", 2)
end

Vector3.__div = function(v, d)
    return new(v.x / d, v.y / d, v.z / d)
end

-- Equal when the squared distance is below 1e-10.
Vector3.__eq = function(a, b)
    local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
    return dx * dx + dy * dy + dz * dz < 1e-10
end

Vector3.__tostring = function(v)
    return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z)
end

function statics.zero() return new(0, 0, 0) end
function statics.one() return new(1, 1, 1) end
function statics.up() return new(0, 1, 0) end
function statics.down() return new(0, -1, 0) end
function statics.left() return new(-1, 0, 0) end
function statics.right() return new(1, 0, 0) end
function statics.forward() return new(0, 0, 1) end
function statics.back() return new(0, 0, -1) end

props.magnitude = Vector3.Magnitude
props.sqrMagnitude = Vector3.SqrMagnitude
props.normalized = Vector3.Normalize

setmetatable(Vector3, {
    __index = function(_, key)
        local s = statics[key]
        if s then return s() end
    end,
    __call = function(_, x, y, z) return new(x, y, z) end,
})

_G.Vector3 = Vector3
return Vector3
