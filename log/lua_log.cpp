#include "log/lua_log.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "log/composite_format.h"
#include "log/log.h"
#include "log/log_to_file.h"
#include "binding/bindings.h"
#include "binding/class.h"

namespace reef {

namespace {

using Sink = void (*)(std::string_view);

// Replaces every argument from `first` on by its text as the global tostring gives it. Only
// Lua stack operations: a failing __tostring raises its Lua error while no C++ object of ours
// is alive.
void ArgsToText(lua_State* L, int first) {
    const int top = lua_gettop(L);
    if (first > top) return;
    luaL_checkstack(L, 3, "too many arguments to log");
    lua_getglobal(L, "tostring");
    for (int i = first; i <= top; ++i) {
        lua_pushvalue(L, top + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        lua_replace(L, i);
    }
    lua_pop(L, 1);
}

// Formats the arguments from `fmt` on and hands the text to the sink. A C++ failure leaves its
// message on the stack and returns -1, for the caller to raise once this frame is gone.
int Emit(lua_State* L, int fmt, Sink sink) {
    try {
        std::size_t n = 0;
        const char* f = lua_tolstring(L, fmt, &n);
        const int top = lua_gettop(L);
        if (top == fmt) {
            sink({f, n});
        } else {
            std::vector<std::string> args;
            args.reserve(top - fmt);
            for (int i = fmt + 1; i <= top; ++i) {
                std::size_t len = 0;
                const char* s = lua_tolstring(L, i, &len);
                args.emplace_back(s, len);
            }
            sink(FormatComposite({f, n}, args));
        }
        return 0;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return -1;
}

void LogSink(std::string_view s) {
    LOG::Log(s);
}
void WarnSink(std::string_view s) {
    LOG::Warn(s);
}
void ErrorSink(std::string_view s) {
    LOG::Error(s);
}
void AssertSink(std::string_view s) {
    LOG::Assert(false, s);
}

template <Sink S>
int LogCall(lua_State* L) {
    luaL_checkstring(L, 1);
    if (LOG::IsSilent()) return 0;
    ArgsToText(L, 2);
    return Emit(L, 1, S) < 0 ? lua_error(L) : 0;
}

int AssertCall(lua_State* L) {
    const bool condition = lua_toboolean(L, 1) != 0;
    luaL_checkstring(L, 2);
    if (condition || LOG::IsSilent()) return 0;
    ArgsToText(L, 3);
    return Emit(L, 2, &AssertSink) < 0 ? lua_error(L) : 0;
}

}  // namespace

void BindLog(lua_State* L) {
    lua::Class<LOG>(L, "LOG")
        .Raw("Log", &LogCall<&LogSink>)
        .Raw("Warn", &LogCall<&WarnSink>)
        .Raw("Error", &LogCall<&ErrorSink>)
        .Raw("Assert", &AssertCall)
        .Static("IsOnMainThread", &LOG::IsOnMainThread)
        .Static("FlushLog", &LOG::FlushLog)
        .StaticField("m_isSaveLog", &LOG::m_isSaveLog);

    lua::Class<LogToFile>(L, "LogToFile")
        .Static("InitLogFile", &LogToFile::InitLogFile)
        .Static("WriteLogToFile", &LogToFile::WriteLogToFile)
        .Static("WriteLogToFileFlush", &LogToFile::WriteLogToFileFlush)
        .Static("FlushLog", &LogToFile::FlushLog)
        .Static("IsOpen", &LogToFile::IsOpen)
        .StaticProperty("m_strLogFile", [] { return LogToFile::m_strLogFile; });
}

void RegisterLogBindings() {
    lua::Bindings::Add("log", &BindLog);
}

}  // namespace reef
