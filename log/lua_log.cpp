#include "log/lua_log.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "log/assert_dialog.h"
#include "log/composite_format.h"
#include "log/debug_tools.h"
#include "log/gm_easter_egg.h"
#include "log/log.h"
#include "log/log_to_file.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

namespace {

using Sink = void (*)(std::string_view);

bool IsPlain(int type) {
    return type == LUA_TNIL || type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
}

// Replaces every argument from `first` on that is not nil, a boolean, a number or a string by
// its text as the global tostring gives it (__tostring included). Only Lua stack operations: a
// failing __tostring raises its Lua error while no C++ object of ours is alive.
void ObjectsToText(lua_State* L, int first) {
    const int top = lua_gettop(L);
    int i = first;
    while (i <= top && IsPlain(lua_type(L, i))) ++i;
    if (i > top) return;
    luaL_checkstack(L, 3, "too many arguments to log");
    lua_getglobal(L, "tostring");
    for (; i <= top; ++i) {
        if (IsPlain(lua_type(L, i))) continue;
        lua_pushvalue(L, top + 1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        lua_replace(L, i);
    }
    lua_pop(L, 1);
}

// The formatter's argument for the value at `i` as the host would pass it: nil as empty text,
// booleans as "True"/"False", whole numbers (exact in a double) as integers, other numbers as
// doubles, strings as text.
FormatArg LuaFormatArg(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TNIL: return FormatArg("");
        case LUA_TBOOLEAN: return FormatArg(lua_toboolean(L, i) ? "True" : "False");
        case LUA_TNUMBER: {
            const double v = lua_tonumber(L, i);
            constexpr double kExact = 9007199254740992.0;  // 2^53
            if (std::floor(v) == v && std::fabs(v) <= kExact) {
                const auto n = std::int64_t(v);
                const bool int32 = n >= std::numeric_limits<std::int32_t>::min() &&
                                   n <= std::numeric_limits<std::int32_t>::max();
                return FormatArg::Integer(n, int32 ? 32 : 64);
            }
            return FormatArg::Number(v);
        }
        default: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, i, &len);
            return FormatArg(s ? std::string_view(s, len) : std::string_view());
        }
    }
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
            std::vector<FormatArg> args;
            args.reserve(std::size_t(top - fmt));
            for (int i = fmt + 1; i <= top; ++i) args.push_back(LuaFormatArg(L, i));
            sink(FormatComposite({f, n}, args));
        }
        return 0;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    }
    return -1;
}

// The scripts' own messages are plain log lines, not the host's chatter.
void LogSink(std::string_view s) {
    if (!LOG::IsSilent()) Debug::Log(s);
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
    ObjectsToText(L, 2);
    return Emit(L, 1, S) < 0 ? lua_error(L) : 0;
}

int AssertCall(lua_State* L) {
    const bool condition = lua_toboolean(L, 1) != 0;
    luaL_checkstring(L, 2);
    if (condition || LOG::IsSilent()) return 0;
    ObjectsToText(L, 3);
    return Emit(L, 2, &AssertSink) < 0 ? lua_error(L) : 0;
}

}  // namespace

void BindLog(lua_State* L) {
    lua::Class<LOG>(L, "LOG")
        .Raw("Log", &LogCall<&LogSink>)
        .Raw("Warn", &LogCall<&WarnSink>)
        .Raw("Error", &LogCall<&ErrorSink>)
        .Raw("Assert", &AssertCall)
        .Static("RegLogHander", &LOG::RegLogHander)
        .Static("IsOnMainThread", &LOG::IsOnMainThread)
        .Static("FlushLog", &LOG::FlushLog)
        .Static("OnDestory", &LOG::OnDestory)
        .StaticField("m_isSaveLog", &LOG::m_isSaveLog);

    lua::Class<LogToFile>(L, "LogToFile")
        .Static("InitLogFile", &LogToFile::InitLogFile)
        .Static("WriteLogToFile", &LogToFile::WriteLogToFile)
        .Static("WriteLogToFileFlush", &LogToFile::WriteLogToFileFlush)
        .Static("FlushLog", &LogToFile::FlushLog)
        .Static("OnDestory", &LogToFile::OnDestory)
        .Static("IsOpen", &LogToFile::IsOpen)
        .StaticProperty("m_strLogFile", [] { return LogToFile::m_strLogFile; });

    lua::Class<AssertDialog>(L, "AssertDialog")
        .Base<Component>()
        .Static("AssertMessageBox", &AssertDialog::AssertMessageBox);
    lua::Class<DebugTools>(L, "DebugTools")
        .Base<Component>()
        .Static("GetFps", &DebugTools::GetFps)
        .StaticField("isShowTools", &DebugTools::isShowTools)
        .StaticProperty("m_fps", [] { return DebugTools::m_fps; });
    lua::Class<GMEasterEgg>(L, "GMEasterEgg")
        .Base<Component>()
        .Property("GM", [](const GMEasterEgg& egg) { return egg.GM.get(); });
}

void RegisterLogBindings() {
    lua::Bindings::Add("log", &BindLog);
}

}  // namespace reef
