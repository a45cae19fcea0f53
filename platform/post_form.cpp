/*
 * Keeps key and value texts in insertion order and writes them as one flat JSON object. The Add
 * overloads all end in the string_view one, which keeps keys unique, and ToString quotes each
 * value, so the number 3 is written as "3".
 */
#include "platform/post_form.h"

#include <algorithm>

namespace reef {

namespace {

// Appends the text as the inside of a JSON string: '"', '\' and control characters escaped,
// everything else (UTF-8 included) as it is.
void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // unsigned char matters: as a signed char, UTF-8 bytes from 0x80 up would be negative and pass
    // the c < 0x20 test.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
                } else {
                    out += char(c);
                }
        }
    }
}

}  // namespace

void PostForm::Add(std::string_view key, std::string_view value) {
    auto it =
        std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& p) { return p.first == key; });
    // Adding a=1, b=2, a=3 leaves a=3 ahead of b=2.
    if (it != pairs_.end()) {
        it->second.assign(value);
        return;
    }
    pairs_.emplace_back(std::string(key), std::string(value));
}

void PostForm::Add(std::string_view key, RuntimePlatform value) {
    Add(key, std::string_view(PlatformName(value)));
}

std::string PostForm::ToString() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : pairs_) {
        if (!first) out += ',';
        first = false;
        out += '"';
        AppendEscaped(out, key);
        out += "\":\"";
        // A nested form's text is escaped like any other: a form with b=1 under key a gives
        // {"a":"{\"b\":\"1\"}"}.
        AppendEscaped(out, value);
        out += '"';
    }
    out += '}';
    return out;
}

const char* PlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    }
    // Reached by a value that none of the cases name.
    return "Unknown";
}

}  // namespace reef
