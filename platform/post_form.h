// The payload builder of analytics posts: an insertion-ordered map of texts written as a flat
// JSON object.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/application.h"

namespace reef {

class PostForm {
public:
    // Stores the text; a key already present keeps its place and takes the new value.
    void Add(std::string_view key, std::string_view value);
    void Add(std::string_view key, const std::string& value) { Add(key, std::string_view(value)); }
    void Add(std::string_view key, const char* value) { Add(key, std::string_view(value)); }
    // Integers in decimal.
    template <std::integral T>
    requires(!std::same_as<T, bool>) void Add(std::string_view key, T value) {
        Add(key, std::string_view(std::to_string(value)));
    }
    // "True" or "False".
    void Add(std::string_view key, bool value) {
        Add(key, std::string_view(value ? "True" : "False"));
    }
    // The platform's name ("Android", "WindowsPlayer", "LinuxPlayer").
    void Add(std::string_view key, RuntimePlatform value);
    // The nested form's text, stored as a text value.
    void Add(std::string_view key, const PostForm& value) {
        Add(key, std::string_view(value.ToString()));
    }

    void Clean() { pairs_.clear(); }
    std::size_t size() const { return pairs_.size(); }
    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

    // {"key":"value",...} in insertion order; {} when empty. Plain texts are written as they
    // are; quotes, backslashes and control characters are escaped as JSON, so the text is
    // always one JSON object.
    std::string ToString() const;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

// "Android", "WindowsPlayer" or "LinuxPlayer".
const char* PlatformName(RuntimePlatform platform);

}  // namespace reef
