/*
 * Holds the deployment settings in one process-wide map, together with the name of their source
 * for error messages. LoadFile reads the text and hands it to LoadText, which validates the whole
 * document before replacing anything. Require builds on Find and turns an absent key into an
 * error.
 */
#include "core/settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/base/error.h"
#include "engine/base/json_limits.h"

namespace reef {

namespace {
// A function-local static is built on first use, so code running during static initialisation can
// call it too.
std::string& Origin() {
    static std::string o;
    return o;
}
}  // namespace

std::map<std::string, std::string>& Settings::values() {
    static std::map<std::string, std::string> v;
    return v;
}

void Settings::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("settings file \"" + path + "\" cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    // The path doubles as the origin that later errors name.
    LoadText(ss.str(), path);
}

void Settings::LoadText(const std::string& json, const std::string& origin) {
    nlohmann::json doc;
    try {
        doc = ParseJson(json);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the position: the parser's text quotes what it read, which may be a secret.
        throw Error("settings file \"" + origin + "\" is not valid JSON (at byte " +
                    std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        // A number too large for any type.
        throw Error("settings file \"" + origin +
                    "\" is not valid JSON (a number is out of range)");
    }
    if (!doc.is_object()) throw Error("settings file \"" + origin + "\" must hold one JSON object");
    // Values are collected in a separate map, so a bad entry halfway through throws while the
    // previous settings and origin remain intact.
    std::map<std::string, std::string> parsed;
    for (auto& [key, value] : doc.items()) {
        if (!value.is_string())
            throw Error("settings file \"" + origin + "\": the value of \"" + key +
                        "\" must be a string");
        parsed[key] = value.get<std::string>();
    }
    values() = std::move(parsed);
    Origin() = origin;
}

void Settings::Clear() {
    values().clear();
    Origin().clear();
}

std::optional<std::string> Settings::Find(const std::string& key) {
    auto it = values().find(key);
    if (it == values().end()) return std::nullopt;
    // Returns a copy, which stays valid after a later load or Clear. A key holding an empty string
    // counts as present.
    return it->second;
}

std::string Settings::Require(const std::string& key) {
    auto v = Find(key);
    // An empty origin tells "nothing was loaded" apart from "the loaded file lacks this key".
    if (!v)
        throw Error("deployment setting \"" + key + "\" is missing" +
                    (Origin().empty() ? std::string(" (no settings file loaded)")
                                      : " in \"" + Origin() + "\""));
    return *v;
}

void Settings::Set(const std::string& key, std::string value) {
    // Adds or overwrites one value and leaves the origin alone.
    values()[key] = std::move(value);
}

const std::string& Settings::origin() {
    return Origin();
}

}  // namespace reef
