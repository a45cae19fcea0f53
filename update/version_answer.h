// The version server's answer: its first entry, and what that entry asks for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reef::Version {

// Element 0 of the answer's "version" array, each value as text.
struct VersionEntry {
    std::string version;
    std::optional<std::string> url, hotres_url_low, clientIp, down_type, down_merge, force_update,
        size, apkurl;
};

// Parses the server's answer. Throws reef::Error: not JSON, "error_code" missing or not a JSON
// integer ("解析失败"), a non-zero code ("code N"), "version" missing, not an array, empty or
// without an object first, or an entry value that is neither a string nor a number. A
// null value counts as absent.
VersionEntry ParseVersionAnswer(std::string_view body);

// What the answer asks for.
struct Decision {
    bool resources = true;  // else an application package is offered
    std::string baseUrl;    // resources: the hot-resource base address
    bool forceUpdate = true;
    std::int64_t size = 0;
    std::string apkurl;
    bool install = false;  // download and install (else open apkurl in the browser)
};

// Stores "clientIp", "down_type" and "down_merge" and decides. Throws reef::Error for a bad
// number, bad Base64 or a missing key the chosen path needs.
Decision Decide(const VersionEntry& entry);

}  // namespace reef::Version
