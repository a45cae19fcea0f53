-- Color: {r, g, b, a}; a defaults to 1. Color.red and friends make a new colour on each read.
local rawget, setmetatable, type, format = rawget, setmetatable, type, string.format
local Mathf = require "Mathf"

local Color = {}
local statics, props = {}, {}

local function new(r, g, b, a)
    return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, Color)
end

Color.__index = function(c, key)
    local m = rawget(Color, key)
    if m ~= nil then return m end
    local p = props[key]
    if p then return p(c) end
end

Color.New = new

function Color:Set(r, g, b, a)
    self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1
    return self
end

function Color:Get()
    return self.r, self.g, self.b, self.a
end

function Color:Clone()
    return new(self.r, self.g, self.b, self.a)
end

function Color.LerpUnclamped(x, y, t)
    return new(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
               x.a + (y.a - x.a) * t)
end

function Color.Lerp(x, y, t)
    return Color.LerpUnclamped(x, y, Mathf.Clamp01(t))
end

Color.__add = function(x, y) return new(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
Color.__sub = function(x, y) return new(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a) end
Color.__div = function(c, d) return new(c.r / d, c.g / d, c.b / d, c.a / d) end

Color.__mul = function(x, y)
    if type(x) == "number" then x, y = y, x end
    if type(y) == "number" then return new(x.r * y, x.g * y, x.b * y, x.a * y) end
    return new(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
end

-- Equal when the squared distance of the components is below 1e-10.
Color.__eq = function(x, y)
    local dr, dg, db, da = x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a
    return dr * dr + dg * dg + db * db + da * da < 1e-10
end

Color.__tostring = function(c)
    return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a)
end

function statics.red() return new(1, 0, 0, 1) end
function statics.green() return new(0, 1, 0, 1) end
function statics.blue() return new(0, 0, 1, 1) end
function statics.white() return new(1, 1, 1, 1) end
function statics.black() return new(0, 0, 0, 1) end
function statics.yellow() return new(1, 0.92156863, 0.015686275, 1) end
function statics.cyan() return new(0, 1, 1, 1) end
function statics.magenta() return new(1, 0, 1, 1) end
function statics.gray() return new(0.5, 0.5, 0.5, 1) end
statics.grey = statics.gray
function statics.clear() return new(0, 0, 0, 0) end

props.grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end

setmetatable(Color, {
    __index = function(_, key)
        local s = statics[key]
        if s then return s() end
    end,
    __call = function(_, r, g, b, a) return new(r, g, b, a) end,
})

_G.Color = Color
return Color
