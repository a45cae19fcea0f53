/*
 * Expands composite format strings and turns numbers into text. FormatComposite scans the format
 * from left to right, has ParsePlaceholder read each "{...}" and pads what FormatArg::ToString or
 * FormatArg::Format returns. For F, N, E, P and G with a precision, Format turns the number into a
 * Decimal, and Fixed, Scientific and General round and print that digit string, so midpoints are
 * judged on decimal digits and not on the binary value. Without a format part, floating-point
 * numbers go through FormatFloating, which starts from the shortest round-trip digits.
 */
#include "log/composite_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace reef {

namespace {

// Largest accepted argument index and field width; larger values make the placeholder malformed.
constexpr std::size_t kMaxNumber = 1000000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads decimal digits at s[i...] into out; false when there are none or the value is too big.
bool ReadNumber(std::string_view s, std::size_t& i, std::size_t& out) {
    if (i >= s.size() || !IsDigit(s[i])) return false;
    out = 0;
    while (i < s.size() && IsDigit(s[i])) {
        out = out * 10 + std::size_t(s[i] - '0');
        // Tested after each digit, so out never exceeds 10000009 and a long run of digits cannot
        // overflow it.
        if (out > kMaxNumber) return false;
        ++i;
    }
    return true;
}

void SkipSpaces(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

struct Placeholder {
    std::size_t index = 0;
    std::size_t width = 0;
    bool leftAlign = false;
    std::string format;   // the format part, doubled braces made single
    std::size_t end = 0;  // one past the closing brace
};

// Parses "{index[,width][:fmt]}" starting at the opening brace s[start].
bool ParsePlaceholder(std::string_view s, std::size_t start, Placeholder& p) {
    // On false the caller drops p, so half-filled fields do not matter. Spaces may follow the
    // index and surround the width, but "{ 0}" and "{0,- 5}" are malformed.
    std::size_t i = start + 1;
    if (!ReadNumber(s, i, p.index)) return false;
    SkipSpaces(s, i);
    if (i < s.size() && s[i] == ',') {
        ++i;
        SkipSpaces(s, i);
        if (i < s.size() && s[i] == '-') {
            p.leftAlign = true;
            ++i;
        }
        if (!ReadNumber(s, i, p.width)) return false;
        SkipSpaces(s, i);
    }
    if (i < s.size() && s[i] == ':') {
        // The format part runs to the first single '}'; doubled braces inside it are literal.
        ++i;
        for (;;) {
            if (i >= s.size()) return false;
            if (s[i] == '{' || s[i] == '}') {
                // Pairs are taken from the left: "{0:F2}}}" gives the format part "F2}" and closes
                // on the third brace.
                if (i + 1 < s.size() && s[i + 1] == s[i]) {
                    p.format.push_back(s[i]);
                    i += 2;
                    continue;
                }
                if (s[i] == '{') return false;
                break;
            }
            p.format.push_back(s[i]);
            ++i;
        }
    }
    if (i >= s.size() || s[i] != '}') return false;
    p.end = i + 1;
    return true;
}

// Characters, not bytes, of a UTF-8 text.
std::size_t TextLength(std::string_view s) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" counts once and
    // padding lines up by code points.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Lays the shortest digits out by exponent: fixed point from -4 to 14, otherwise scientific with
// at least two exponent digits. 0.00012 has digits "12" and exponent -4 and gives "0.00012"; 1e15
// gives "1E+15". Negative zero keeps its sign and gives "-0".
template <class F>
std::string FormatFloating(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    // Shortest round-trip digits in scientific form: "-d.ddde+XX".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, std::size_t(r.ptr - buf));
    std::string out;
    if (!sci.empty() && sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exp = 0;
    // std::from_chars accepts a minus sign but no plus sign, so a '+' has to be stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);

    if (exp < -4 || exp >= 15) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exp < 0 ? "E-" : "E+";
        const int a = std::abs(exp);
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (exp >= 0) {
        // 1234.5 has digits "12345" and exponent 3, so four digits stand before the point; 1500
        // has only "15" and is filled up with two zeros.
        const std::size_t intDigits = std::size_t(exp) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    } else {
        out += "0." + std::string(std::size_t(-exp - 1), '0') + digits;
    }
    return out;
}

// A decimal number: 0.digits x 10^point, the digits without leading or trailing zeros (none
// for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

void TrimTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Zero has a single form, no digits and point 0; Sign, Scientific and General recognise it by
    // the empty digits.
    if (d.digits.empty()) d.point = 0;
}

Decimal FromInteger(bool negative, std::uint64_t magnitude) {
    Decimal d;
    d.negative = negative;
    if (magnitude != 0) {
        d.digits = std::to_string(magnitude);
        // Taken before trimming, since dropping trailing zeros does not move the point: 1200
        // becomes digits "12" with point 4.
        d.point = int(d.digits.size());
        TrimTrailingZeros(d);
    }
    return d;
}

// A finite value to `significant` digits, correctly rounded.
template <class F>
Decimal FromFloating(F value, int significant) {
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) return d;
    // ParseStandard limits a precision to 99, so the digits with sign, point and exponent fit.
    char buf[160];
    auto r =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
    std::string_view sci(buf, std::size_t(r.ptr - buf));
    if (sci.front() == '-') sci.remove_prefix(1);
    const std::size_t e = sci.find('e');
    for (char c : sci.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    int exp = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    // Scientific form has one digit before the point and Decimal has none: 1.5e+03 is 0.15 x 10^4.
    d.point = exp + 1;
    TrimTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, a midpoint rounded away from zero.
void RoundAt(Decimal& d, int keep) {
    if (keep >= int(d.digits.size())) return;
    // The first digit lies beyond the rounding position, so the value becomes zero: 0.004 to one
    // decimal has point -2 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        // The carry runs left through the nines. 9.99 to one decimal keeps "99", which turns into
        // "00"; the inserted '1' and the raised point make it 10. With keep 0 there is nothing to
        // run through, and 0.6 to no decimals becomes 1 the same way.
        int i = keep - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9') d.digits[std::size_t(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[std::size_t(i)];
        }
    }
    TrimTrailingZeros(d);
}

char DigitAt(const Decimal& d, int i) {
    // Positions outside the digits read as '0'. This gives back trimmed zeros and supplies those
    // between the point and the first digit, where i is negative.
    return i >= 0 && i < int(d.digits.size()) ? d.digits[std::size_t(i)] : '0';
}

std::string Sign(const Decimal& d) {
    // Called after rounding, so a value that rounds to zero loses its sign: -0.001 as "F2" gives
    // "0.00".
    return d.negative && !d.digits.empty() ? "-" : "";
}

std::string Fixed(Decimal d, int decimals, bool group) {
    // Counts the kept digits from the first one, not from the point. 2.675 arrives as digits
    // "2675" with point 1, keeps 3 and gives 2.68, although the stored double is slightly smaller
    // than 2.675.
    RoundAt(d, d.point + decimals);
    std::string whole;
    for (int i = 0; i < d.point; ++i) whole.push_back(DigitAt(d, i));
    if (whole.empty()) whole = "0";
    // Commas go in from the right, so an insertion does not shift the positions still to come:
    // 1234567 gets one at index 4, then at 1.
    if (group)
        for (std::size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, 1, ',');
    std::string out = Sign(d) + whole;
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 0; i < decimals; ++i) out.push_back(DigitAt(d, d.point + i));
    }
    return out;
}

std::string Exponent(char letter, int exp, std::size_t minDigits) {
    std::string digits = std::to_string(exp < 0 ? -exp : exp);
    if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return std::string(1, letter) + (exp < 0 ? "-" : "+") + digits;
}

std::string Scientific(Decimal d, int decimals, char letter, std::size_t expDigits) {
    RoundAt(d, decimals + 1);
    std::string out = Sign(d);
    out.push_back(DigitAt(d, 0));
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 1; i <= decimals; ++i) out.push_back(DigitAt(d, i));
    }
    // Read after rounding, so a carry shows in the exponent: 9.996 with 2 decimals gives
    // "1.00E+001". Zero would otherwise show an exponent of -1.
    return out + Exponent(letter, d.digits.empty() ? 0 : d.point - 1, expDigits);
}

// `precision` significant digits, fixed point unless the exponent is below -4 or not below the
// precision; no trailing zeros.
std::string General(Decimal d, int precision, char letter) {
    RoundAt(d, precision);
    // The choice of form needs the rounded value: 999.6 with precision 3 rounds to 1000, whose
    // exponent 3 is no longer below the precision, so it prints "1E+03".
    const int exp = d.digits.empty() ? 0 : d.point - 1;
    const int size = int(d.digits.size());
    // The digits left after the point: 12.5 has size 3 and point 2, so one decimal; 1200 would
    // give a negative count and gets none.
    if (exp > -5 && exp < precision) return Fixed(d, std::max(0, size - d.point), false);
    return Scientific(d, std::max(0, size - 1), letter, 2);
}

// A standard numeric format: a letter and an optional precision of up to two digits.
bool ParseStandard(std::string_view part, char& letter, int& precision) {
    // The length limit also bounds the precision to 99. A precision of -1 means that none was
    // given, which differs from 0 in "F" and "F0".
    if (part.empty() || part.size() > 3) return false;
    const char c = part[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    letter = c;
    precision = -1;
    if (part.size() > 1) {
        precision = 0;
        for (char digit : part.substr(1)) {
            if (!IsDigit(digit)) return false;
            precision = precision * 10 + (digit - '0');
        }
    }
    return true;
}

std::string Padded(std::string digits, int precision) {
    // A precision of -1 is below any size and adds nothing.
    if (precision > int(digits.size()))
        digits.insert(0, std::size_t(precision) - digits.size(), '0');
    return digits;
}
}  // namespace

std::string FormatComposite(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(format.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            // "}}" is an escaped brace; a lone one is kept as it is.
            out.push_back('}');
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        Placeholder p;
        // Only the brace is copied and scanning resumes right behind it, so a later placeholder
        // still works: "{x{0}" gives "{x" and then argument 0.
        if (!ParsePlaceholder(format, i, p)) {
            out.push_back('{');
            ++i;
            continue;
        }
        if (p.index >= args.size()) {
            out.append(format.substr(i, p.end - i));
        } else {
            const std::string arg =
                p.format.empty() ? args[p.index].ToString() : args[p.index].Format(p.format);
            const std::size_t len = TextLength(arg);
            // Both are unsigned, so the comparison keeps the subtraction from wrapping; text
            // longer than the width is not cut.
            const std::size_t pad = p.width > len ? p.width - len : 0;
            if (!p.leftAlign) out.append(pad, ' ');
            out += arg;
            if (p.leftAlign) out.append(pad, ' ');
        }
        i = p.end;
    }
    return out;
}

FormatArg FormatArg::Integer(std::int64_t value, int bits) {
    FormatArg a;
    a.kind_ = Kind::Signed;
    a.signed_ = value;
    a.bits_ = bits;
    return a;
}

FormatArg FormatArg::Unsigned(std::uint64_t value) {
    FormatArg a;
    a.kind_ = Kind::Unsigned;
    a.unsigned_ = value;
    return a;
}

FormatArg FormatArg::Number(double value) {
    FormatArg a;
    a.kind_ = Kind::Double;
    a.number_ = value;
    return a;
}

FormatArg FormatArg::Number(float value) {
    FormatArg a;
    a.kind_ = Kind::Single;
    // A double holds every float exactly. ToString and Format cast back to float first, so 0.1f
    // prints as "0.1" without the extra digits of the wider type.
    a.number_ = value;
    return a;
}

std::string FormatArg::ToString() const {
    switch (kind_) {
        case Kind::Text: return text_;
        case Kind::Signed: return std::to_string(signed_);
        case Kind::Unsigned: return std::to_string(unsigned_);
        case Kind::Double: return FormatNumber(number_);
        case Kind::Single: return FormatNumber(float(number_));
    }
    return text_;
}

std::string FormatArg::Format(std::string_view part) const {
    char letter = 0;
    int precision = -1;
    if (kind_ == Kind::Text || !ParseStandard(part, letter, precision)) return ToString();
    const bool integer = kind_ == Kind::Signed || kind_ == Kind::Unsigned;
    // NaN and infinities have no digits for FromFloating to read.
    if (!integer && !std::isfinite(number_)) return ToString();
    const bool negative = kind_ == Kind::Signed && signed_ < 0;
    // Subtracting from unsigned zero also works for the smallest 64-bit value, whose signed
    // negation would overflow.
    const std::uint64_t magnitude = kind_ == Kind::Unsigned ? unsigned_
                                    : negative ? std::uint64_t(0) - std::uint64_t(signed_)
                                               : std::uint64_t(signed_);
    // The digits a format starts from: integers exactly, doubles to 15 significant digits and
    // floats to 7 (more only when a "G" precision asks for them).
    auto decimal = [&](int general = 0) {
        if (integer) return FromInteger(negative, magnitude);
        if (kind_ == Kind::Single) return FromFloating(float(number_), std::max(7, general));
        return FromFloating(number_, std::max(15, general));
    };
    const bool lower = letter >= 'a';
    switch (lower ? char(letter - 'a' + 'A') : letter) {
        case 'D':
            if (!integer) return ToString();
            return (negative ? "-" : "") + Padded(std::to_string(magnitude), precision);
        case 'X': {
            if (!integer) return ToString();
            std::uint64_t bits = kind_ == Kind::Unsigned ? unsigned_ : std::uint64_t(signed_);
            // The value was widened with its sign, so the upper bits are cut off: -1 from 32 bits
            // gives "FFFFFFFF". A 64-bit value needs no mask, and shifting by 64 would be
            // undefined.
            if (negative && bits_ < 64) bits &= (std::uint64_t(1) << bits_) - 1;
            char buf[17];
            auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
            std::string hex(buf, r.ptr);
            if (!lower)
                for (char& c : hex)
                    if (c >= 'a') c = char(c - 'a' + 'A');
            return Padded(std::move(hex), precision);
        }
        case 'F': return Fixed(decimal(), precision < 0 ? 2 : precision, false);
        case 'N': return Fixed(decimal(), precision < 0 ? 2 : precision, true);
        case 'E': return Scientific(decimal(), precision < 0 ? 6 : precision, lower ? 'e' : 'E', 3);
        case 'G':
            if (precision <= 0) return ToString();
            return General(decimal(precision), precision, lower ? 'e' : 'E');
        case 'P': {
            Decimal d = decimal();
            // Moving the point multiplies by 100 without a rounding error: 0.125 goes from point 0
            // to 2. Zero must keep point 0, or Fixed would print "00.00".
            if (!d.digits.empty()) d.point += 2;
            return Fixed(std::move(d), precision < 0 ? 2 : precision, true) + " %";
        }
        default: return ToString();
    }
}

std::string FormatNumber(double value) {
    return FormatFloating(value);
}
std::string FormatNumber(float value) {
    return FormatFloating(value);
}

}  // namespace reef
