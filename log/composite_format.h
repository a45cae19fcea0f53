#pragma once
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace reef {

// Composite formatting: "{0}" ... "{n}" are replaced by args[n]. "{n,width}" pads the argument
// with spaces (right-aligned, or left-aligned for a negative width); a ":fmt" suffix is accepted
// and ignored because the arguments are already text. "{{" and "}}" stand for single braces.
// A placeholder that is malformed or whose index has no argument is copied verbatim.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

// Shortest text that reads back as the same value: 1.5 -> "1.5", 2.0 -> "2", 1e20 -> "1E+20".
std::string FormatNumber(double value);
std::string FormatNumber(float value);

// The text of one composite-format argument.
template <class T>
std::string ToDisplayString(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<V, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_integral_v<V>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        if constexpr (std::is_same_v<V, float>)
            return FormatNumber(value);
        else
            return FormatNumber(static_cast<double>(value));
    } else if constexpr (std::is_pointer_v<std::decay_t<V>> &&
                         std::is_convertible_v<std::decay_t<V>, const char*>) {
        const char* s = value;
        return s ? std::string(s) : std::string();
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (requires {
                             { value.ToString() } -> std::convertible_to<std::string>;
                         }) {
        return value.ToString();
    } else {
        static_assert(sizeof(V) == 0, "no text conversion for this argument type");
    }
}

}  // namespace reef
