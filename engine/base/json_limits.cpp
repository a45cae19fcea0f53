/*
 * Refuses deeply nested JSON before it is parsed. One linear scan of the raw text finds the first
 * bracket past the limit, and text that passes goes on to the nlohmann parser. ParseJson reports a
 * refusal by throwing, ParseJsonOrDiscard by a discarded value and an optional message.
 */
#include "engine/base/json_limits.h"

namespace reef {

namespace {

// The offset of the first bracket past maxDepth, or npos.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The escaped byte is skipped, so \" does not end the string. A backslash as the last
            // byte moves i past the end, which ends the loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, the text [[[ returns offset 2, the third bracket.
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            // A stray closer may take depth below zero; the parser rejects such text itself.
            --depth;
        }
    }
    return std::string_view::npos;
}

std::string TooDeep(int maxDepth) {
    return "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
}

}  // namespace

std::string JsonDepthError(std::string_view text, int maxDepth) {
    const std::size_t at = TooDeepAt(text, maxDepth);
    if (at == std::string_view::npos) return {};
    return TooDeep(maxDepth) + " (at byte " + std::to_string(at) + ")";
}

nlohmann::json ParseJson(std::string_view text, int maxDepth) {
    // The library counts bytes in a parse_error from 1, hence at + 1; 101 is its id for syntax
    // errors.
    if (const std::size_t at = TooDeepAt(text, maxDepth); at != std::string_view::npos)
        throw nlohmann::json::parse_error::create(101, at + 1, TooDeep(maxDepth), nullptr);
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::out_of_range& e) {  // a number too large for any type
        throw nlohmann::json::parse_error::create(101, 0, e.what(), nullptr);
    }
}

nlohmann::json ParseJsonOrDiscard(std::string_view text, std::string* error, int maxDepth) {
    std::string why = JsonDepthError(text, maxDepth);
    if (why.empty()) {
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_discarded()) return doc;
        why = "not valid JSON";
    }
    if (error) *error = std::move(why);
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

std::string DescribeJson(const nlohmann::json& value) {
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;  // a cut character
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        if (s.size() > 40)
            return nlohmann::json(s.substr(0, 40)).dump(-1, ' ', false, kReplace) + "...";
    }
    return value.dump(-1, ' ', false, kReplace);
}

}  // namespace reef
