-- The platform layer's names as scripts see them.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("platform", {
})
