#pragma once
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace reef {

// One argument of a composite format: a text, or a number that the format part of a
// placeholder applies to.
class FormatArg {
public:
    FormatArg(std::string text) : text_(std::move(text)) {}
    FormatArg(std::string_view text) : text_(text) {}
    FormatArg(const char* text) : text_(text ? text : "") {}

    // An integer of `bits` bits (the width that "X" shows a negative value in).
    static FormatArg Integer(std::int64_t value, int bits = 64);
    static FormatArg Unsigned(std::uint64_t value);
    static FormatArg Number(double value);
    static FormatArg Number(float value);

    // The text without a format part: the text itself, integers in decimal, floating-point
    // numbers as FormatNumber gives them.
    std::string ToString() const;
    // The text for a format part. Numbers take the standard numeric formats, a letter with an
    // optional precision of 0 to 99 digits (invariant culture, midpoints rounded away from
    // zero, doubles to 15 significant digits and floats to 7 first):
    //   D  integer digits, zero-padded to the precision ("D3": 7 -> "007"); integers only
    //   X  hexadecimal, "x" in lower case, padded; negative integers in two's complement
    //   F  fixed point, 2 decimals by default ("F2": 1.5 -> "1.50")
    //   N  as F with "," group separators ("N0": 1234567 -> "1,234,567")
    //   E  scientific, 6 decimals by default, exponent of 3 digits ("E2": 1234 -> "1.23E+003")
    //   G  the shorter of fixed and scientific with as many significant digits as the
    //      precision; without one, as ToString
    //   P  the number times 100 as N, then " %" ("P1": 0.125 -> "12.5 %")
    // Texts, and formats a number cannot take (other letters, custom patterns, "D" of a
    // fraction), give ToString.
    std::string Format(std::string_view part) const;

private:
    enum class Kind : std::uint8_t { Text, Signed, Unsigned, Double, Single };
    FormatArg() = default;

    Kind kind_ = Kind::Text;
    int bits_ = 64;
    std::string text_;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double number_ = 0;
};

// Composite formatting: "{0}" ... "{n}" are replaced by args[n]. "{n,width}" pads the argument
// with spaces (right-aligned, or left-aligned for a negative width); "{n:fmt}" formats it with
// FormatArg::Format. "{{" and "}}" stand for single braces. A placeholder that is malformed or
// whose index has no argument is copied verbatim.
std::string FormatComposite(std::string_view format, const std::vector<FormatArg>& args);

// Shortest text that reads back as the same value: 1.5 -> "1.5", 2.0 -> "2", 1e20 -> "1E+20".
std::string FormatNumber(double value);
std::string FormatNumber(float value);

// One composite-format argument from a host value: booleans as "True"/"False", characters and
// strings as text, integers and floating-point numbers as numbers, anything else by its
// ToString().
template <class T>
FormatArg ToFormatArg(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return FormatArg(value ? "True" : "False");
    } else if constexpr (std::is_same_v<V, char>) {
        return FormatArg(std::string(1, value));
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return FormatArg::Integer(static_cast<std::int64_t>(value), int(sizeof(V) * 8));
    } else if constexpr (std::is_integral_v<V>) {
        return FormatArg::Unsigned(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<V, float>) {
        return FormatArg::Number(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return FormatArg::Number(static_cast<double>(value));
    } else if constexpr (std::is_pointer_v<std::decay_t<V>> &&
                         std::is_convertible_v<std::decay_t<V>, const char*>) {
        return FormatArg(static_cast<const char*>(value));
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return FormatArg(std::string_view(value));
    } else if constexpr (requires {
                             { value.ToString() } -> std::convertible_to<std::string>;
                         }) {
        return FormatArg(std::string(value.ToString()));
    } else {
        static_assert(sizeof(V) == 0, "no text conversion for this argument type");
    }
}

// The text of one composite-format argument without a format part.
template <class T>
std::string ToDisplayString(const T& value) {
    return ToFormatArg(value).ToString();
}

}  // namespace reef
