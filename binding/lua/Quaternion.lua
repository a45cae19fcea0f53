-- Quaternion: {x, y, z, w}. Euler angles are in degrees, applied z first, then x, then y,
-- about the fixed axes. q1 * q2 composes (q2 applied first); q * v rotates a Vector3.
local sqrt, sin, cos, acos, asin, atan2, abs, min =
    math.sqrt, math.sin, math.cos, math.acos, math.asin, math.atan2, math.abs, math.min
local rawget, setmetatable, getmetatable, format = rawget, setmetatable, getmetatable, string.format
local Mathf = require "Mathf"
local Vector3 = require "Vector3"
local deg2rad, rad2deg, clamp, clamp01 = Mathf.Deg2Rad, Mathf.Rad2Deg, Mathf.Clamp, Mathf.Clamp01

local Quaternion = {}
local statics, props = {}, {}

local function new(x, y, z, w)
    return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Quaternion)
end

Quaternion.__index = function(q, key)
    local m = rawget(Quaternion, key)
    if m ~= nil then return m end
    local p = props[key]
    if p then return p(q) end
end

Quaternion.New = new

function Quaternion:Set(x, y, z, w)
    self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1
    return self
end

function Quaternion:Get()
    return self.x, self.y, self.z, self.w
end

function Quaternion:Clone()
    return new(self.x, self.y, self.z, self.w)
end

local function mul(a, b)
    return new(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
               a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
               a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
               a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end

local function rotate(q, v)
    -- v + 2w(u x v) + 2u x (u x v), u = (x, y, z)
    local x, y, z, w = q.x, q.y, q.z, q.w
    local cx, cy, cz = y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x
    local dx, dy, dz = y * cz - z * cy, z * cx - x * cz, x * cy - y * cx
    return Vector3.New(v.x + 2 * (w * cx + dx), v.y + 2 * (w * cy + dy), v.z + 2 * (w * cz + dz))
end

function Quaternion.Dot(a, b)
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w
end

function Quaternion.Normalize(q)
    local m = sqrt(Quaternion.Dot(q, q))
    if m < 1e-15 then return new(0, 0, 0, 1) end
    return new(q.x / m, q.y / m, q.z / m, q.w / m)
end

function Quaternion.Inverse(q)
    local n = Quaternion.Dot(q, q)
    if n < 1e-15 then return new(0, 0, 0, 1) end
    return new(-q.x / n, -q.y / n, -q.z / n, q.w / n)
end

-- Rotation of `angle` degrees about `axis`.
function Quaternion.AngleAxis(angle, axis)
    local n = Vector3.Normalize(axis)
    local h = angle * deg2rad * 0.5
    local s = sin(h)
    return new(n.x * s, n.y * s, n.z * s, cos(h))
end

-- Euler(x, y, z) or Euler(v): z degrees about z, then x about x, then y about y.
function Quaternion.Euler(x, y, z)
    if type(x) == "table" then x, y, z = x.x, x.y, x.z end
    local hx, hy, hz = x * deg2rad * 0.5, y * deg2rad * 0.5, z * deg2rad * 0.5
    local qx = new(sin(hx), 0, 0, cos(hx))
    local qy = new(0, sin(hy), 0, cos(hy))
    local qz = new(0, 0, sin(hz), cos(hz))
    return mul(mul(qy, qx), qz)
end

local function wrap360(a)
    a = a % 360
    if a < 0 then a = a + 360 end
    if a >= 359.9999 then a = 0 end
    return a
end

-- The Euler angles (degrees, each in [0, 360)) of the rotation, the inverse of Euler.
function Quaternion.ToEulerAngles(q)
    local x, y, z, w = q.x, q.y, q.z, q.w
    local sx = clamp(2 * (x * w - y * z), -1, 1)
    local ax, ay, az
    if abs(sx) > 0.999999 then
        -- Looking straight up or down: put the whole turn into y.
        ax = asin(sx)
        ay = atan2(-2 * (x * z - y * w), 1 - 2 * (y * y + z * z))
        az = 0
    else
        ax = asin(sx)
        ay = atan2(2 * (x * z + y * w), 1 - 2 * (x * x + y * y))
        az = atan2(2 * (x * y + z * w), 1 - 2 * (x * x + z * z))
    end
    return Vector3.New(wrap360(ax * rad2deg), wrap360(ay * rad2deg), wrap360(az * rad2deg))
end

-- Angle in degrees between two rotations.
function Quaternion.Angle(a, b)
    local d = min(abs(Quaternion.Dot(a, b)), 1)
    if d > 1 - 1e-6 then return 0 end
    return acos(d) * 2 * rad2deg
end

-- Spherical interpolation along the shorter arc; t is clamped to [0, 1].
function Quaternion.Slerp(a, b, t)
    t = clamp01(t)
    local d = Quaternion.Dot(a, b)
    local bx, by, bz, bw = b.x, b.y, b.z, b.w
    if d < 0 then
        d, bx, by, bz, bw = -d, -bx, -by, -bz, -bw
    end
    local s0, s1
    if d > 0.9995 then
        s0, s1 = 1 - t, t
    else
        local theta = acos(d)
        local st = sin(theta)
        s0, s1 = sin((1 - t) * theta) / st, sin(t * theta) / st
    end
    return Quaternion.Normalize(new(a.x * s0 + bx * s1, a.y * s0 + by * s1, a.z * s0 + bz * s1,
                                    a.w * s0 + bw * s1))
end

-- Normalized linear interpolation along the shorter arc; t is clamped to [0, 1].
function Quaternion.Lerp(a, b, t)
    t = clamp01(t)
    local s = Quaternion.Dot(a, b) < 0 and -1 or 1
    return Quaternion.Normalize(new(a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t,
                                    a.z + (s * b.z - a.z) * t, a.w + (s * b.w - a.w) * t))
end

Quaternion.__mul = function(a, b)
    if getmetatable(b) == Quaternion then return mul(a, b) end
    return rotate(a, b)
end

-- Equal when they describe the same rotation (dot product above 1 - 1e-6).
Quaternion.__eq = function(a, b)
    return Quaternion.Dot(a, b) > 1 - 1e-6
end

Quaternion.__tostring = function(q)
    return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w)
end

function statics.identity() return new(0, 0, 0, 1) end

props.eulerAngles = Quaternion.ToEulerAngles
props.normalized = Quaternion.Normalize

setmetatable(Quaternion, {
    __index = function(_, key)
        local s = statics[key]
        if s then return s() end
    end,
    __call = function(_, x, y, z, w) return new(x, y, z, w) end,
})

_G.Quaternion = Quaternion
return Quaternion
