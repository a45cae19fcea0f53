#include "log/composite_format.h"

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
    std::size_t end = 0;  // one past the closing brace
};

// Parses "{index[,width][:fmt]}" starting at the opening brace s[start].
bool ParsePlaceholder(std::string_view s, std::size_t start, Placeholder& p) {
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
                if (i + 1 < s.size() && s[i + 1] == s[i]) {
                    i += 2;
                    continue;
                }
                if (s[i] == '{') return false;
                break;
            }
            ++i;
        }
    }
    if (i >= s.size() || s[i] != '}') return false;
    p.end = i + 1;
    return true;
}

// Characters, not bytes, of a UTF-8 text.
std::size_t TextLength(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);

    if (exp < -4 || exp >= 15) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exp < 0 ? "E-" : "E+";
        const int a = std::abs(exp);
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (exp >= 0) {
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

}  // namespace

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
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
        if (!ParsePlaceholder(format, i, p)) {
            out.push_back('{');
            ++i;
            continue;
        }
        if (p.index >= args.size()) {
            out.append(format.substr(i, p.end - i));
        } else {
            const std::string& arg = args[p.index];
            const std::size_t len = TextLength(arg);
            const std::size_t pad = p.width > len ? p.width - len : 0;
            if (!p.leftAlign) out.append(pad, ' ');
            out += arg;
            if (p.leftAlign) out.append(pad, ' ');
        }
        i = p.end;
    }
    return out;
}

std::string FormatNumber(double value) {
    return FormatFloating(value);
}
std::string FormatNumber(float value) {
    return FormatFloating(value);
}

}  // namespace reef
