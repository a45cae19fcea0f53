-- Vector4: {x, y, z, w} with arithmetic.
local sqrt = math.sqrt
local rawget, setmetatable, type, format = rawget, setmetatable, type, string.format
local Mathf = require "Mathf"

local Vector4 = {}
local statics, props = {}, {}

local function new(x, y, z, w)
    return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 0}, Vector4)
end

Vector4.__index = function(v, key)
    local m = rawget(Vector4, key)
    if m ~= nil then return m end
    local p = props[key]
    if p then return p(v) end
end

Vector4.New = new

function Vector4:Set(x, y, z, w)
    self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0
    return self
end

function Vector4:Get()
    return self.x, self.y, self.z, self.w
end

function Vector4:Clone()
    return new(self.x, self.y, self.z, self.w)
end

function Vector4.Dot(a, b)
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w
end

function Vector4.SqrMagnitude(v)
    return Vector4.Dot(v, v)
end

function Vector4.Magnitude(v)
    return sqrt(Vector4.Dot(v, v))
end

function Vector4.Normalize(v)
    local m = Vector4.Magnitude(v)
    if m > 1e-5 then return new(v.x / m, v.y / m, v.z / m, v.w / m) end
    return new(0, 0, 0, 0)
end

function Vector4.Distance(a, b)
    return Vector4.Magnitude(a - b)
end

function Vector4.LerpUnclamped(a, b, t)
    return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t)
end

function Vector4.Lerp(a, b, t)
    return Vector4.LerpUnclamped(a, b, Mathf.Clamp01(t))
end

function Vector4.Scale(a, b)
    return new(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w)
end

Vector4.__add = function(a, b) return new(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
Vector4.__sub = function(a, b) return new(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
Vector4.__unm = function(v) return new(-v.x, -v.y, -v.z, -v.w) end
Vector4.__div = function(v, d) return new(v.x / d, v.y / d, v.z / d, v.w / d) end

Vector4.__mul = function(a, b)
    if type(a) == "number" then a, b = b, a end
    if type(b) == "number" then return new(a.x * b, a.y * b, a.z * b, a.w * b) end
    error("Vector4 can only be multiplied by a number (use Vector4.Scale)", 2)
end

-- Equal when the squared distance is below 1e-10.
Vector4.__eq = function(a, b)
    local dx, dy, dz, dw = a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w
    return dx * dx + dy * dy + dz * dz + dw * dw < 1e-10
end

Vector4.__tostring = function(v)
    return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w)
end

function statics.zero() return new(0, 0, 0, 0) end
function statics.one() return new(1, 1, 1, 1) end

props.magnitude = Vector4.Magnitude
props.sqrMagnitude = Vector4.SqrMagnitude
props.normalized = Vector4.Normalize

setmetatable(Vector4, {
    __index = function(_, key)
        local s = statics[key]
        if s then return s() end
    end,
    __call = function(_, x, y, z, w) return new(x, y, z, w) end,
})

_G.Vector4 = Vector4
return Vector4
