-- The logging facade and the log file as scripts see them.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local names = assert(loadfile(here .. "/../../support/lua/names.lua"))()

names.check("log", {
    {class = "LOG",
        {"m_isSaveLog", "static property"},
        {"RegLogHander", "static"},
        {"Log", "static", {"names: {0}", "log"}},
        {"Warn", "static", {"names: {0}", "warn"}},
        {"Error", "static"},
        {"Assert", "static", {true, "names: not logged"}},
        {"IsOnMainThread", "static", {}, eq = true},
        {"FlushLog", "static", {}},
        {"OnDestory", "static"},
    },
    {class = "LogToFile",
        {"InitLogFile", "static"},
        {"WriteLogToFile", "static", {"names: a line of the scripts", 0}},
        {"WriteLogToFileFlush", "static", {"names: another line", 1}},
        {"FlushLog", "static", {}},
        {"OnDestory", "static"},
    },
})
