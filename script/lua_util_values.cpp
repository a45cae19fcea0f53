// Script exposure of Util's values, formatting, time, device, network and language helpers.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "binding/class.h"
#include "binding/script_ref.h"
#include "binding/value.h"
#include "engine/core/error.h"
#include "engine/ui/ui_graphic.h"
#include "script/lua_util.h"
#include "script/util.h"

namespace reef {

namespace {

using lua::Value;

// A script value as a number to convert: numbers as they are, numeric text parsed, booleans
// as 1 or 0, nil as 0.
template <class R>
R Convert(const Value& v, R (*fromNumber)(double), R (*fromText)(std::string_view),
          const char* name) {
    // Text goes to its own overload rather than through a double first; the other accepted kinds
    // are reduced to a double and share the numeric one. Thus true becomes fromNumber(1) and "12"
    // becomes fromText("12").
    switch (v.kind()) {
        case Value::Kind::Nil: return fromNumber(0);
        case Value::Kind::Boolean: return fromNumber(v.AsBool() ? 1 : 0);
        case Value::Kind::Number: return fromNumber(v.AsNumber());
        case Value::Kind::String: return fromText(v.AsString());
        // Tables, functions and other kinds end here; `name` puts the script's function in the
        // message, as in "Util.Int: the value is not a number".
        default: throw Error(std::string("Util.") + name + ": the value is not a number");
    }
}

// A date and time as os.date("*t") gives it (year, month, day, hour, min, sec; local time).
std::tm DateFields(const ScriptTable& t) {
    // An empty fallback marks a required field. The throw for a missing one also guarantees that
    // `fallback` holds a value wherever it is dereferenced.
    auto field = [&](const char* key, std::optional<int> fallback) {
        auto v = t.RawGet<std::optional<double>>(key);
        if (!v && !fallback) throw Error(std::string("Util.Time2Stamp: the date has no ") + key);
        // Fractions are cut off toward zero: 5.9 becomes 5.
        return v ? int(*v) : *fallback;
    };
    // Value-initialised so that members not assigned below are zero instead of indeterminate.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, while the script table uses the calendar
    // year and months from 1: year 2024, month 3 becomes tm_year 124, tm_mon 2.
    tm.tm_year = field("year", std::nullopt) - 1900;
    tm.tm_mon = field("month", std::nullopt) - 1;
    tm.tm_mday = field("day", std::nullopt);
    // The time of day is optional and defaults to midnight, unlike Lua's own os.time, where a
    // missing hour counts as 12.
    tm.tm_hour = field("hour", 0);
    tm.tm_min = field("min", 0);
    tm.tm_sec = field("sec", 0);
    return tm;
}

}  // namespace

// Runs as the last step of BindUtil and adds to the class opened there. Lambdas are used where a
// script call needs a choice among overloads, an optional argument or a conversion; the remaining
// helpers are bound directly.
void BindUtilValues(lua_State* L) {
    using OSV = std::optional<std::string_view>;
    using Bytes = std::vector<std::uint8_t>;
    lua::Class<Util>(L, "Util")
        .Static(
            "Int",
            [](const Value& v) { return Convert<std::int32_t>(v, &Util::Int, &Util::Int, "Int"); })
        .Static("Long",
                [](const Value& v) {
                    // The same name passed twice means two functions: Convert's parameter types
                    // select the overload taking a double and the one taking a string_view.
                    return Convert<std::int64_t>(v, &Util::Long, &Util::Long, "Long");
                })
        .Static(
            "Float",
            [](const Value& v) { return Convert<float>(v, &Util::Float, &Util::Float, "Float"); })
        .Static(
            "Random", [](std::int32_t min, std::int32_t max) { return Util::Random(min, max); },
            [](float min, float max) { return Util::Random(min, max); })
        .Static("Uid", &Util::Uid)
        .Static("IP2String", &Util::IP2String)
        // Lua strings cannot change: the written bytes come back as a second result.
        .Static("Int32ToBytes",
                [](std::int32_t value, Bytes data, std::optional<std::int32_t> index) {
                    // `data` is a by-value copy of the script's bytes, so the write never touches
                    // the Lua string. A missing index means 0.
                    const bool ok = Util::Int32ToBytes(value, data, index.value_or(0));
                    // The tuple becomes two script results, as in: local ok, bytes =
                    // Util.Int32ToBytes(v, s, 4). The bytes come back whether or not `ok` is true,
                    // so scripts have to look at the first result.
                    return std::make_tuple(ok, std::move(data));
                })
        .Static("PrintBytes", &Util::PrintBytes)
        .Static("ToByteUnit", &Util::ToByteUnit)
        .Static("ToByteUnitFormat", &Util::ToByteUnitFormat)
        .Static(
            "FormatForMoney", [](std::int64_t st) { return Util::FormatForMoney(st); },
            [](double st) { return Util::FormatForMoney(st); })
        .Static("CheckIsFormat",
                [](std::string_view re, OSV value) { return Util::CheckIsFormat(re, value); })
        .Static("CheckIsUrlFormat", [](OSV value) { return Util::CheckIsUrlFormat(value); })
        .Static("GetTime", &Util::GetTime)
        .Static("GetTimeString", &Util::GetTimeString)
        .Static("Time2Stamp", [](const ScriptTable& t) { return Util::Time2Stamp(DateFields(t)); })
        .Static("Timer", &Util::Timer)
        .StaticProperty("NetAvailable", &Util::NetAvailable)
        .StaticProperty("IsWifi", &Util::IsWifi)
        .Static("SceneName", &Util::SceneName)
        .Static("OpenUrl", &Util::OpenUrl)
        .Static("ApplicationQuit", &Util::ApplicationQuit)
        .Static("GetCurrentLanguage", &Util::GetCurrentLanguage);
}

}  // namespace reef
