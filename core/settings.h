#pragma once
#include <map>
#include <optional>
#include <string>

namespace reef {

// Deployment settings: cipher keys and vectors, SDK ids, addresses that are not in
// "config.txt". One flat JSON object of string values, read from the file named by
// --settings or $REEF_SETTINGS. Values are never logged.
class Settings {
public:
    static constexpr const char* kEnvVar = "REEF_SETTINGS";

    // Replaces the current settings with the file's. Throws reef::Error naming the file and
    // what is wrong (missing, not JSON, a non-string value).
    static void LoadFile(const std::string& path);
    static void LoadText(const std::string& json, const std::string& origin);
    static void Clear();

    static std::optional<std::string> Find(const std::string& key);
    // Throws reef::Error naming the key (never the value) when it is absent.
    static std::string Require(const std::string& key);
    static void Set(const std::string& key, std::string value);
    static const std::string& origin();

private:
    static std::map<std::string, std::string>& values();
};

}  // namespace reef
