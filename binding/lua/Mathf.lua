-- Mathf: scalar helpers shared by the math value types.
local floor, abs, max, min = math.floor, math.abs, math.max, math.min

local Mathf = {
    PI = math.pi,
    Deg2Rad = math.pi / 180,
    Rad2Deg = 180 / math.pi,
    Infinity = math.huge,
    NegativeInfinity = -math.huge,
    Epsilon = 1.401298e-45,
}

function Mathf.Clamp(v, lo, hi)
    if v < lo then return lo end
    if v > hi then return hi end
    return v
end

function Mathf.Clamp01(v)
    if v < 0 then return 0 end
    if v > 1 then return 1 end
    return v
end

function Mathf.LerpUnclamped(a, b, t)
    return a + (b - a) * t
end

function Mathf.Lerp(a, b, t)
    return a + (b - a) * Mathf.Clamp01(t)
end

function Mathf.InverseLerp(a, b, v)
    if a == b then return 0 end
    return Mathf.Clamp01((v - a) / (b - a))
end

function Mathf.Sign(v)
    return v >= 0 and 1 or -1
end

function Mathf.Approximately(a, b)
    return abs(b - a) < max(1e-6 * max(abs(a), abs(b)), 1.1920929e-07 * 8)
end

function Mathf.Repeat(t, length)
    return Mathf.Clamp(t - floor(t / length) * length, 0, length)
end

function Mathf.MoveTowards(current, target, maxDelta)
    if abs(target - current) <= maxDelta then return target end
    return current + Mathf.Sign(target - current) * maxDelta
end

-- Rounds half away from zero.
function Mathf.Round(v)
    if v >= 0 then return floor(v + 0.5) end
    return -floor(-v + 0.5)
end

Mathf.Abs, Mathf.Max, Mathf.Min, Mathf.Floor = abs, max, min, floor
Mathf.Sqrt, Mathf.Sin, Mathf.Cos, Mathf.Acos, Mathf.Atan2 =
    math.sqrt, math.sin, math.cos, math.acos, math.atan2

_G.Mathf = Mathf
return Mathf
