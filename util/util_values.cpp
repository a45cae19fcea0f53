// Util: conversions, numbers, text formatting and regular expressions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/io/binary_io.h"
#include "log/composite_format.h"
#include "util/util.h"

namespace reef {

namespace {

std::string_view Trim(std::string_view s) {
    // Spaces are the blank and the control characters 9 to 13 (tab to carriage return); wider
    // Unicode blanks stay in the text and make a number parse fail.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void NotANumber(std::string_view text) {
    throw Error("Input string was not in a correct format: \"" + std::string(text) + "\"");
}

// Whole numbers exactly (beyond 2^53 too), others through double.
template <class T>
T ParseRounded(std::string_view text, T (*fromDouble)(double)) {
    std::string_view t = Trim(text);
    // std::from_chars takes a minus sign but no plus sign, so the plus goes first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) NotANumber(text);
    T whole{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), whole);
    // The whole text must be used up. "9007199254740993" returns here exactly, where a double
    // would give ...992. "12.5" stops at the point and "3000000000" overflows Int32, so both go on
    // to the double parse: the first rounds to 12, the second is refused by RoundTo.
    if (ec == std::errc() && end == t.data() + t.size()) return whole;
    double d = 0;
    auto [dend, dec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (dec == std::errc::result_out_of_range)
        throw Error("Value was either too large or too small: \"" + std::string(text) + "\"");
    // "nan" parses as a double and is turned away here; "inf" passes and fails the range check in
    // fromDouble.
    if (dec != std::errc() || dend != t.data() + t.size() || std::isnan(d)) NotANumber(text);
    return fromDouble(d);
}

template <class T>
T RoundTo(double value, const char* type) {
    const double r = std::nearbyint(value);  // the default mode rounds halves to even
    constexpr double lo = double(std::numeric_limits<T>::min());
    // The top is taken from -lo because 2^63 - 1 has no exact double, while both powers of two do.
    constexpr double hi = -lo;  // 2^31 or 2^63: the first value past the top
    // Written as a negation so that NaN, which fails both comparisons, throws too. The check
    // follows the rounding: 2147483647.4 fits an Int32, 2147483647.5 rounds up to 2^31 and throws.
    if (!(r >= lo && r < hi))
        throw Error(std::string("Value was either too large or too small for an ") + type + ": " +
                    FormatNumber(value));
    return T(r);
}

std::int32_t ToInt32(double v) {
    return RoundTo<std::int32_t>(v, "Int32");
}
std::int64_t ToInt64(double v) {
    return RoundTo<std::int64_t>(v, "Int64");
}

double ParseNumber(std::string_view text) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    // Infinity is let through, unlike in ParseRounded, because Float hands non-finite values on
    // unchanged.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || std::isnan(d))
        NotANumber(text);
    return d;
}

// One engine, seeded on the first call and shared by both Random overloads.
std::mt19937& Generator() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

// A hyphen right after a class escape inside [...] is a plain hyphen (as patterns written for
// other engines expect, "[\w-.]"); the regular-expression library would call it a bad range.
std::string LiteralHyphensAfterClassEscapes(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 4);
    bool inClass = false;
    bool afterClassEscape = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // An escape is copied as a pair, so "\[" and "\]" neither open nor close a class. A lone
        // backslash at the end falls through and is copied as it is.
        if (c == '\\' && i + 1 < pattern.size()) {
            const char e = pattern[i + 1];
            out += c;
            out += e;
            ++i;
            afterClassEscape = inClass && std::strchr("wWdDsS", e) != nullptr;
            continue;
        }
        // "[\w-.]" becomes "[\w\-.]". A hyphen right before "]" is already literal and stays
        // unchanged.
        if (inClass && afterClassEscape && c == '-' && i + 1 < pattern.size() &&
            pattern[i + 1] != ']') {
            out += "\\-";
            afterClassEscape = false;
            continue;
        }
        afterClassEscape = false;
        if (!inClass && c == '[') {
            inClass = true;
            out += c;
            // A leading "^" and a leading "]" belong to the class.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
            // In "[]a]" the first "]" is a member; handled below, it would end the class too
            // early.
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
            continue;
        }
        if (inClass && c == ']') inClass = false;
        out += c;
    }
    return out;
}

// These deleters let CheckIsFormat throw at any point without leaking the library's objects.
struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct ContextFree {
    void operator()(pcre2_match_context* m) const { pcre2_match_context_free(m); }
};

std::string PcreMessage(int code) {
    // The size passed below counts code units, which equals bytes at the 8-bit width; a longer
    // message is cut but still ends in a zero.
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

}  // namespace

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4. Values outside the range throw
// instead of wrapping.
std::int32_t Util::Int(double value) {
    return ToInt32(value);
}
std::int32_t Util::Int(std::string_view text) {
    return ParseRounded<std::int32_t>(text, &ToInt32);
}
std::int64_t Util::Long(double value) {
    return ToInt64(value);
}
std::int64_t Util::Long(std::string_view text) {
    return ParseRounded<std::int64_t>(text, &ToInt64);
}

// Rounds to two decimals, halves to even on the scaled value: 0.125 becomes 12.5, then 12, then
// 0.12. NaN and infinities are returned as they are.
float Util::Float(double value) {
    if (!std::isfinite(value)) return float(value);
    const double scaled = value * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)  // 2^52: no fraction
        return float(value);
    return float(std::nearbyint(scaled) / 100.0);
}
float Util::Float(std::string_view text) {
    return Float(ParseNumber(text));
}

std::int32_t Util::Random(std::int32_t min, std::int32_t max) {
    // max itself is never drawn, and an empty or reversed range gives min. Past this test max - 1
    // cannot overflow.
    if (max <= min) return min;
    return std::uniform_int_distribution<std::int32_t>(min, max - 1)(Generator());
}

float Util::Random(float min, float max) {
    // Here the bounds may come in either order and max can be drawn: the distribution excludes its
    // upper end, so that end is moved one float past max, and a result landing beyond max is
    // pulled back.
    if (max < min) std::swap(min, max);
    if (min == max) return min;
    const float r = std::uniform_real_distribution<float>(
        min, std::nextafter(max, std::numeric_limits<float>::infinity()))(Generator());
    return r > max ? max : r;
}

std::string Util::Uid(std::string_view uid) {
    // "a_b_42" gives "42", a text without "_" comes back whole, and one ending in "_" gives an
    // empty string.
    const auto pos = uid.rfind('_');
    return std::string(pos == std::string_view::npos ? uid : uid.substr(pos + 1));
}

std::string Util::IP2String(std::int64_t ip) {
    const auto v = std::uint32_t(std::uint64_t(ip));
    return std::to_string(v & 0xff) + "." + std::to_string((v >> 8) & 0xff) + "." +
           std::to_string((v >> 16) & 0xff) + "." + std::to_string(v >> 24);
}

bool Util::Int32ToBytes(std::int32_t value, std::vector<std::uint8_t>& data,
                        std::int32_t dataIndex) {
    // A buffer under 4 bytes is reported by false, a bad index by an exception. This test must
    // come first, or size() - 4 would wrap around. With 10 bytes the valid indices are 0 to 6.
    if (data.size() < 4) return false;
    if (dataIndex < 0 || std::size_t(dataIndex) > data.size() - 4)
        throw Error("Int32ToBytes: index " + std::to_string(dataIndex) +
                    " leaves no room for 4 bytes in " + std::to_string(data.size()));
    StoreLittleEndian(data.data() + dataIndex, value);
    return true;
}

void Util::PrintBytes(std::string_view bytes, std::string_view st) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text(st);
    text.reserve(st.size() + bytes.size() * 2);
    // The bytes must be unsigned: as a negative char, 0x80 and above would index outside kHex.
    for (unsigned char b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0xf];
    }
    Debug::Log(text);
}

std::int32_t Util::ToByteUnit(std::int64_t size) {
    // Whole KiB, with the rest dropped: 1535 gives 1.
    return std::int32_t(size / 1024);
}

std::string Util::ToByteUnitFormat(std::int64_t size) {
    float mb = float(size) * 9.5367431640625e-07f;  // 2^-20
    // Small sizes, 0 included, show as 0.1; 1572864 bytes are 1.5.
    if (mb < 0.1f) mb = 0.1f;
    return FormatArg::Number(mb).Format("f1");
}

std::string Util::FormatForMoney(std::int64_t St) {
    return FormatArg::Integer(St).Format("N0");
}
std::string Util::FormatForMoney(double St) {
    return FormatArg::Number(St).Format("N0");
}

bool Util::CheckIsFormat(std::string_view strRegex, std::optional<std::string_view> strValue) {
    // A missing or blank value is false before the pattern is compiled, so a bad pattern goes
    // unreported for it.
    if (!strValue || Trim(*strValue).empty()) return false;
    const std::string pattern = LiteralHyphensAfterClassEscapes(strRegex);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // With these options \w and \d follow Unicode properties, and invalid UTF-8 in the value
    // simply fails to match instead of raising an error.
    std::unique_ptr<pcre2_code, CodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr));
    // The offset counts in the rewritten pattern, where each escaped hyphen adds one character,
    // while the message quotes the caller's own.
    if (!code)
        throw Error("CheckIsFormat: bad pattern \"" + std::string(strRegex) + "\" at " +
                    std::to_string(offset) + ": " + PcreMessage(error));
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    std::unique_ptr<pcre2_match_context, ContextFree> context(pcre2_match_context_create(nullptr));
    if (!match || !context) throw Error("CheckIsFormat: out of memory");
    // The limits stop a pattern that backtracks without end; the match then returns an error code,
    // which is thrown below rather than taken for "no match".
    pcre2_set_match_limit(context.get(), 10'000'000);
    pcre2_set_heap_limit(context.get(), 64 * 1024);  // KiB
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(strValue->data()),
                               strValue->size(), 0, 0, match.get(), context.get());
    // The search is not anchored: "\d+" accepts "ab12". Callers who want the whole value tested
    // put ^ and $ in the pattern.
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    throw Error("CheckIsFormat: \"" + std::string(strRegex) + "\": " + PcreMessage(rc));
}

bool Util::CheckIsUrlFormat(std::optional<std::string_view> strValue) {
    // The last class, "[\w- ./?%&=]", depends on the hyphen rewriting in CheckIsFormat to compile.
    return CheckIsFormat(R"((http://)?([\w-]+\.)+[\w-]+(/[\w- ./?%&=]*)?)", strValue);
}

}  // namespace reef
