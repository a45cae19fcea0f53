-- The name checker itself: every planted fault is reported, in one error, and nothing else.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/names.lua"))()

local realPrint = print
print = function() end  -- the summary line of the failing check
local ok, err = pcall(names.check, "selftest", {
    {class = "AppConst",
        {"Environment", "static rwproperty"},               -- fine
        {"binKey", "static roproperty", eq = "Tormiksx"},   -- fine
        {"Environment", "static roproperty"},               -- writable
        {"binKey", "static rwproperty"},                    -- read-only
        {"binKey", "static property", eq = "x"},            -- other value
        {"IsProd", "method"},                               -- a static function
        {"NoSuchSetting", "static property"},               -- missing
        {"NoSuchEither", "static property", pending = "later"},  -- fine: still missing
        {"UpdateMode", "static property", pending = "later"},    -- bound: drop the mark
    },
    {class = "AppFacade", new = function() return AppFacade.Instance end,
        {"HasCommand", "method", {"DispatchMessage"}, eq = true},  -- fine
        {"HasCommand", "static"},                                  -- a method
        {"GetManager", "method", {}},                              -- the call fails
        {"noSuchProperty", "property"},                            -- missing
    },
    {class = "TimerInfo", new = function() return TimerInfo.New("t", {}) end,
        {"className", "rwproperty", eq = "t"},  -- fine
        {"target", "rwproperty"},               -- read-only
        {"tick", "roproperty"},                 -- writable
    },
    {class = "NoSuchClass", {"x", "static"}},                           -- missing class
    {class = "NoSuchClassYet", pending = "later", {"x", "static"}},     -- fine
    {enum = "DownloadType", values = {NewDownload = 1, WebDownload = 3}},  -- other value
    {enum = "ManagerName", values = {Lua = 1}},                            -- not an integer
    {constants = "NotiConst", values = {START_UP = "StartUp"}},            -- fine
    {module = "cjson"},                                                    -- fine
    {module = "no.such.module"},                                           -- missing
})
print = realPrint
assert(not ok, "the check passed")

local expected = {
    "AppConst.Environment: is a static rwproperty, expected a static roproperty",
    "AppConst.binKey: is a static roproperty, expected a static rwproperty",
    "AppConst.binKey: gives \"Tormiksx\", expected \"x\"",
    "AppConst:IsProd: is a static, expected a method",
    "AppConst.NoSuchSetting: missing",
    "AppConst.UpdateMode: is bound now; drop its pending mark",
    "AppFacade.HasCommand: is a method, expected a static",
    "AppFacade:GetManager: the call failed",
    "AppFacade.noSuchProperty: missing (not bound)",
    "TimerInfo.target: is a roproperty, expected a rwproperty",
    "TimerInfo.tick: is a rwproperty, expected a roproperty",
    "NoSuchClass: class missing",
    "DownloadType.WebDownload: is 2, expected 3",
    "ManagerName.Lua: not an integer",
    "require \"no.such.module\"",
}
local lines = {}
for line in tostring(err):gmatch("\n  ([^\n]*)") do lines[#lines + 1] = line end
for i, want in ipairs(expected) do
    assert(lines[i] and lines[i]:sub(1, #want) == want,
           "failure " .. i .. ": expected \"" .. want .. "\", got \"" .. tostring(lines[i]) ..
           "\"\n" .. tostring(err))
end
assert(#lines == #expected, #lines .. " failures reported, expected " .. #expected .. "\n" .. err)
assert(tostring(err):find("selftest names: 22 checked, 3 pending, 15 failed", 1, true), err)
assert(rawget(AppConst, "NoSuchSetting") == nil, "the probe left a name in the class table")
