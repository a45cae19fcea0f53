#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace reef {

// The deepest nesting of arrays and objects accepted in any JSON the host reads (templates,
// materials, controllers, replays, scene lists, configuration, server answers). Deeper text
// is refused before it is parsed: the JSON library recurses when it prints, compares or
// copies a value, so a value nested 100,000 deep would overflow the stack later.
constexpr int kMaxJsonDepth = 512;
// Templates nest their objects through "children" arrays, two levels an object: 16,384
// objects deep (nothing walks a template by native recursion).
constexpr int kMaxTemplateJsonDepth = 2 * 16384 + 2;

// Empty when `text` nests at most `maxDepth` deep, else the reason ("JSON nested deeper than
// 512 levels (at byte N)"). Brackets inside strings do not count.
std::string JsonDepthError(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses like nlohmann::json::parse, throwing its parse_error for malformed or too deep text
// (and for a number too large for any type, which the parser reports as out_of_range).
nlohmann::json ParseJson(std::string_view text, int maxDepth = kMaxJsonDepth);
// Without exceptions: a discarded value for malformed or too deep text, with `error` set.
nlohmann::json ParseJsonOrDiscard(std::string_view text, std::string* error = nullptr,
                                  int maxDepth = kMaxJsonDepth);

// A value for an error message, never printed whole: scalars as JSON (strings cut to 40
// characters), arrays and objects by their kind.
std::string DescribeJson(const nlohmann::json& value);

}  // namespace reef
