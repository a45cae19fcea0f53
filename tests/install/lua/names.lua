-- Package unpacking as scripts see it.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("install", {
    {class = "ZipHelper",
        {"Decompression", "static"},
    },
})
