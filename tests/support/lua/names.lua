-- Checks that host names are bound with the kind scripts use them as. A layer's names.lua loads
-- this file and hands it its groups:
--
--   local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()
--   names.check("net", {
--       {class = "ByteBuffer", new = function() return ByteBuffer.New() end,
--           {"New", "static", {}},                -- called as ByteBuffer.New()
--           {"buffLen", "rwproperty"},
--           {"WriteByte", "method", {1}},         -- called as buffer:WriteByte(1)
--           {"ReadByte", "method"},               -- kind checked, not called
--       },
--       {enum = "Protocal", values = {Connect = 101}},        -- integers
--       {constants = "NotiConst", values = {START_UP = "StartUp"}},
--       {module = "cjson"},
--   })
--
-- Kinds: "static" (Class.name(...)), "method" (obj:name(...)), "property" (readable),
-- "roproperty" (readable, not writable), "rwproperty" (readable and writable); "static
-- property", "static roproperty" and "static rwproperty" are the same on the class table. A
-- group without `new` has no instance, so its properties must be static ones. Row fields:
-- [3] the arguments of one call, `eq` the value a property (or the call) must give, `pending`
-- the reason a name is known to be missing: the row must still fail (so the mark is dropped
-- once the name is bound). Every failure is collected; check() raises them all at once.
local M = {}

local unpack = unpack or table.unpack

local function index(t, k)
    return t[k]
end

local function assign(t, k, v)
    t[k] = v
end

-- A method of a bound class: called without its object it names itself "Class:name".
local function isMethod(fn, name)
    local ok, err = pcall(fn)
    return not ok and tostring(err):find(":" .. name .. "'", 1, true) ~= nil
end

-- What `name` is on the class table C (and, given one, on the instance obj), looked at as the
-- expected kind `want` first: "static", "constant" (a plain value in the class table, which a
-- write would replace), "method", "static roproperty", "static rwproperty", "roproperty",
-- "rwproperty"; or nil and the reason it was not found.
local function kindOf(C, obj, name, want)
    -- A method through the object: a static function of the same name does not hide it there.
    if want == "method" and obj ~= nil then
        local ok, fn = pcall(index, obj, name)
        if ok and type(fn) == "function" and isMethod(fn, name) then return "method" end
    end
    local raw = rawget(C, name)
    if type(raw) == "function" then return "static" end
    if raw ~= nil then return "constant" end
    local ok, v = pcall(index, C, name)
    if not ok then return nil, "reading " .. name .. " on the class failed: " .. tostring(v) end
    -- A method (also one of a base class), or a static function a base class holds.
    if type(v) == "function" then return isMethod(v, name) and "method" or "static" end

    -- A static property, probed with a value no typed setter takes (a table would do for
    -- arrays, and empty them): a name the class does not have is stored in the class table
    -- instead (and removed again).
    local sentinel = coroutine.create(function() end)
    local wrote, err = pcall(assign, C, name, sentinel)
    if wrote and rawget(C, name) == sentinel then
        rawset(C, name, nil)
    elseif wrote then
        C[name] = v
        return "static rwproperty"
    elseif tostring(err):find("read-only", 1, true) then
        return "static roproperty"
    else
        return "static rwproperty"
    end

    if obj == nil then return nil, "not on the class table; no instance to look at" end
    local read, value = pcall(index, obj, name)
    if not read then return nil, "reading it failed: " .. tostring(value) end
    wrote, err = pcall(assign, obj, name, sentinel)
    if wrote then
        obj[name] = value
        return "rwproperty"
    end
    err = tostring(err)
    if err:find("has no property", 1, true) then return nil, "not bound" end
    if err:find("read-only", 1, true) then return "roproperty" end
    return "rwproperty"
end

-- Whether an actual kind serves as the expected one.
local accepts = {
    ["static"] = {static = true},
    ["method"] = {method = true},
    ["property"] = {roproperty = true, rwproperty = true},
    ["roproperty"] = {roproperty = true},
    ["rwproperty"] = {rwproperty = true},
    ["static property"] = {constant = true, ["static roproperty"] = true,
                           ["static rwproperty"] = true},
    ["static roproperty"] = {["static roproperty"] = true},
    ["static rwproperty"] = {["static rwproperty"] = true},
}

local function same(a, b)
    if type(a) == "number" and type(b) == "number" then return math.abs(a - b) < 1e-6 end
    return a == b
end

local function show(v)
    return type(v) == "string" and string.format("%q", v) or tostring(v)
end

-- One row: nil when it conforms, else the reason.
local function checkRow(C, obj, row)
    local name, want, args = row[1], row[2], row[3]
    if not accepts[want] then return "unknown kind \"" .. tostring(want) .. "\" in the table" end
    local got, why = kindOf(C, obj, name, want)
    if not got then return "missing (" .. why .. ")" end
    if not accepts[want][got] then return "is a " .. got .. ", expected a " .. want end

    local ok, result
    if args then
        local n = args.n or #args
        if got == "static" then
            ok, result = pcall(C[name], unpack(args, 1, n))
        elseif obj ~= nil then
            ok, result = pcall(obj[name], obj, unpack(args, 1, n))
        else
            return "no instance to call it on"
        end
        if not ok then return "the call failed: " .. tostring(result) end
    elseif got ~= "static" and got ~= "method" then
        local target = got:find("static", 1, true) or got == "constant" and true
        ok, result = pcall(index, target and C or obj, name)
        if not ok then return "reading it failed: " .. tostring(result) end
        if got == "rwproperty" or got == "static rwproperty" then
            local wrote, err = pcall(assign, target and C or obj, name, result)
            if not wrote then return "writing back its own value failed: " .. tostring(err) end
        end
    end
    if row.eq ~= nil and not same(result, row.eq) then
        return "gives " .. show(result) .. ", expected " .. show(row.eq)
    end
    return nil
end

local function lookup(path)
    local t = _G
    for part in path:gmatch("[^.]+") do
        if type(t) ~= "table" then return nil end
        t = rawget(t, part)
    end
    return t
end

-- An enumeration (a table of integers) or a table of named constants.
local function checkValues(group, fail)
    local path = group.enum or group.constants
    local t = lookup(path)
    if type(t) ~= "table" then return fail(path, "table missing") end
    local keys = {}
    for k in pairs(group.values) do keys[#keys + 1] = k end
    table.sort(keys)
    for _, k in ipairs(keys) do
        local v, want = rawget(t, k), group.values[k]
        if group.enum and (type(v) ~= "number" or v ~= math.floor(v)) then
            fail(path .. "." .. k, "not an integer (" .. show(v) .. ")")
        elseif v ~= want then
            fail(path .. "." .. k, "is " .. show(v) .. ", expected " .. show(want))
        end
    end
end

-- Checks every group of a layer; raises one error listing every failure.
function M.check(layer, groups)
    local failures, checked, pending = {}, 0, 0
    local function fail(label, why)
        failures[#failures + 1] = "  " .. label .. ": " .. why
    end
    local function outcome(label, row, why)
        checked = checked + 1
        if row.pending then
            pending = pending + 1
            if not why then fail(label, "is bound now; drop its pending mark") end
        elseif why then
            fail(label, why)
        end
    end

    for _, group in ipairs(groups) do
        if group.enum or group.constants then
            checked = checked + 1
            checkValues(group, fail)
        elseif group.module then
            checked = checked + 1
            local ok, m = pcall(require, group.module)
            if not ok or type(m) ~= "table" then
                fail("require \"" .. group.module .. "\"", ok and "not a table" or tostring(m))
            end
        else
            local C = lookup(group.class)
            if type(C) ~= "table" then
                if group.pending then
                    checked, pending = checked + 1, pending + 1
                else
                    fail(group.class, "class missing")
                end
            else
                if group.pending then fail(group.class, "is bound now; drop its pending mark") end
                local obj, err
                if group.new then
                    local ok, made = pcall(group.new)
                    if ok and made ~= nil then obj = made else err = made end
                    if obj == nil then
                        fail(group.class, "no instance to check: " .. tostring(err))
                    end
                end
                for _, row in ipairs(group) do
                    local label = group.class .. (row[2]:find("method", 1, true) and ":" or ".")
                        .. row[1]
                    outcome(label, row, checkRow(C, obj, row))
                end
            end
        end
    end

    local summary = string.format("%s names: %d checked, %d pending, %d failed", layer, checked,
                                  pending, #failures)
    print(summary)
    if #failures > 0 then error(summary .. "\n" .. table.concat(failures, "\n"), 2) end
end

return M
