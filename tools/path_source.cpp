/*
 * Turns JSON text into PathData objects and rejects whatever does not match the expected shape.
 * ParsePathSource checks the outer object and passes each element to ParsePath, which looks at the
 * keys first and then at the fields. Waypoints have to be read before speeds and events, because
 * their number fixes the length of both. The first mistake throws an Error, so a caller gets all
 * paths in source order or none.
 */
#include "tools/path_source.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/base/error.h"
#include "engine/base/json_limits.h"

namespace reef {

namespace {
using nlohmann::json;

// Range-checks the double before narrowing it, because converting a value outside float's range is
// undefined: 1e39 is refused, 3e38 passes. `where` opens the message and names the field.
float Number(const json& j, const std::string& where) {
    if (!j.is_number()) throw Error(where + " must be a number, got " + j.type_name());
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw Error(where + " is out of the float range");
    return float(d);
}

std::shared_ptr<PathData> ParsePath(const json& p, std::size_t index) {
    // Messages count paths from 1, so index 0 is "path #1"; once the id is known the name grows to
    // "path #1 (id 101)". Waypoints, speeds and events are counted from 0.
    std::string name = "path #" + std::to_string(index + 1);
    if (!p.is_object()) throw Error(name + " must be an object, got " + p.type_name());
    // Done before any field is read: a misspelt optional key such as "speed" would otherwise just
    // leave the default in place.
    for (auto& [key, value] : p.items()) {
        (void)value;
        if (key != "id" && key != "time" && key != "is3D" && key != "waypoints" &&
            key != "speeds" && key != "events")
            throw Error(name + ": unknown key '" + key +
                        "' (keys: id, time, is3D, waypoints, speeds, events)");
    }
    auto data = std::make_shared<PathData>();
    if (!p.contains("id") || !p["id"].is_number_integer())
        throw Error(name + ": 'id' must be an integer");
    // Read as 64 bits so that the range can be tested before narrowing; 2147483648 is refused
    // instead of turning negative. A number written as 101.0 is not an integer here and has
    // already failed.
    const auto id = p["id"].get<std::int64_t>();
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max())
        throw Error(name + ": 'id' " + std::to_string(id) + " does not fit 32 bits");
    data->id = std::int32_t(id);
    name += " (id " + std::to_string(id) + ")";

    if (!p.contains("time")) throw Error(name + ": 'time' is missing");
    data->pathTime = Number(p["time"], name + ": 'time'");
    // Tests the narrowed float, so a positive number too small for it, such as 1e-50, has become 0
    // and is refused too.
    if (!(data->pathTime > 0)) throw Error(name + ": 'time' must be above 0");

    if (p.contains("is3D")) {
        if (!p["is3D"].is_boolean()) throw Error(name + ": 'is3D' must be true or false");
        data->is3D = p["is3D"].get<bool>();
    }

    if (!p.contains("waypoints") || !p["waypoints"].is_array())
        throw Error(name + ": 'waypoints' must be an array of [x, y, z]");
    const json& w = p["waypoints"];
    for (std::size_t i = 0; i < w.size(); ++i) {
        const std::string at = name + ": waypoint " + std::to_string(i);
        // The length is checked before indexing; with two numbers z becomes 0.
        if (!w[i].is_array() || (w[i].size() != 2 && w[i].size() != 3))
            throw Error(at + " must be [x, y, z] or [x, y]");
        Vector3 v(Number(w[i][0], at + " x"), Number(w[i][1], at + " y"),
                  w[i].size() == 3 ? Number(w[i][2], at + " z") : 0.0f);
        data->wayPoints.push_back(v);
    }
    const std::size_t n = data->wayPoints.size();
    if (n < 2) throw Error(name + ": " + std::to_string(n) + " waypoints, a path needs at least 2");

    // In each accepted form animSpeeds ends up with n entries: 1 without the key, a single number
    // repeated, or an array of exactly n. For 3 waypoints, 1.2 becomes 1.2, 1.2, 1.2.
    if (!p.contains("speeds")) {
        data->animSpeeds.assign(n, 1.0f);
    } else if (p["speeds"].is_number()) {
        data->animSpeeds.assign(n, Number(p["speeds"], name + ": 'speeds'"));
    } else if (p["speeds"].is_array()) {
        const json& s = p["speeds"];
        if (s.size() != n)
            throw Error(name + ": " + std::to_string(s.size()) + " speeds for " +
                        std::to_string(n) + " waypoints, give one per waypoint");
        for (std::size_t i = 0; i < n; ++i)
            data->animSpeeds.push_back(Number(s[i], name + ": speed " + std::to_string(i)));
    } else {
        throw Error(name + ": 'speeds' must be a number or an array of numbers");
    }

    // Without the key pathEvents stays empty. With it there is one entry per waypoint, even if
    // each is null, so an empty list and a list of empty entries are different results.
    if (p.contains("events")) {
        const json& e = p["events"];
        if (!e.is_array()) throw Error(name + ": 'events' must be an array");
        if (e.size() != n)
            throw Error(name + ": " + std::to_string(e.size()) + " events for " +
                        std::to_string(n) + " waypoints, give one per waypoint (null for none)");
        for (std::size_t i = 0; i < n; ++i) {
            if (e[i].is_null()) {
                data->pathEvents.emplace_back();
            } else if (e[i].is_string()) {
                std::string s = e[i].get<std::string>();
                // An empty string is stored like null, as no event.
                data->pathEvents.push_back(s.empty() ? std::nullopt
                                                     : std::optional<std::string>(std::move(s)));
            } else {
                throw Error(name + ": event " + std::to_string(i) + " must be a string or null");
            }
        }
    }
    return data;
}
}  // namespace

std::vector<std::shared_ptr<PathData>> ParsePathSource(const std::string& jsonText) {
    json doc;
    try {
        // Exceptions of the JSON library are turned into Error, the type used for the other
        // mistakes; anything else passes through unchanged.
        doc = ParseJson(jsonText);
    } catch (const json::exception& e) {
        throw Error(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("paths") || !doc["paths"].is_array())
        throw Error("the source must be an object {\"paths\": [...]}");
    for (auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "paths") throw Error("unknown top-level key '" + key + "' (only 'paths')");
    }
    std::vector<std::shared_ptr<PathData>> out;
    std::set<std::int32_t> ids;
    const json& paths = doc["paths"];
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto data = ParsePath(paths[i], i);
        // insert reports false for an id already in the set, and the message names the later path:
        // if #1 and #3 both have 101, #3 is at fault.
        if (!ids.insert(data->id).second)
            throw Error("path #" + std::to_string(i + 1) + ": id " + std::to_string(data->id) +
                        " is used twice");
        out.push_back(std::move(data));
    }
    return out;
}

}  // namespace reef
