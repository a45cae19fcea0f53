-- The worker-pool front as scripts see it.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("update", {
    {class = "ThreadManager",
        {"Max", "static roproperty", eq = 10},
        {"Min", "static roproperty", eq = 2},
        {"MaxWorkerThreads", "static roproperty"},
        {"MaxCompletionPortThreads", "static roproperty"},
        {"Init", "static", {}},
        -- Called from a script it refuses with its reason: checked by kind only.
        {"QueueUserWorkItem", "static"},
    },
})
