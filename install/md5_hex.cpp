/*
 * Compares digests as text and reads them into bytes. SameMd5Hex does not check that its arguments
 * are hex, so two empty strings are equal; Md5Digits::Read does check, through a table built at
 * compile time, and IsMd5Hex keeps only its verdict.
 */
#include "install/md5_hex.h"

#include <cctype>
#include <cstddef>

namespace reef {

bool SameMd5Hex(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

// Per byte: the digit's value, with kLowerLetter or kUpperLetter for a letter; kNotHex for a
// byte that is no hex digit.
constexpr std::uint16_t kLowerLetter = 0x100, kUpperLetter = 0x200, kNotHex = 0x400;
// The low four bits hold the value and the higher bits the flags: '7' gives 0x007, 'a' 0x10a, 'B'
// 0x20b and 'g' 0x400.
constexpr auto kHexDigits = [] {
    std::array<std::uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = std::uint16_t(c >= '0' && c <= '9'   ? c - '0'
                                          : c >= 'a' && c <= 'f' ? (c - 'a' + 10) | kLowerLetter
                                          : c >= 'A' && c <= 'F' ? (c - 'A' + 10) | kUpperLetter
                                                                 : kNotHex);
    return t;
}();

}  // namespace

bool Md5Digits::Read(std::string_view text) {
    if (text.size() != 32) return false;
    unsigned seen = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const unsigned high = kHexDigits[static_cast<unsigned char>(text[2 * i])];
        const unsigned low = kHexDigits[static_cast<unsigned char>(text[2 * i + 1])];
        // ORing every entry keeps each flag that occurred, so case and validity are judged once
        // after the loop. For the pair "3f" the entries are 0x003 and 0x10f, and the byte becomes
        // 0x3f.
        seen |= high | low;
        bytes[i] = std::uint8_t((high & 15) << 4 | (low & 15));
    }
    lower = (seen & kLowerLetter) != 0;
    upper = (seen & kUpperLetter) != 0;
    return (seen & kNotHex) == 0;
}

bool IsMd5Hex(std::string_view text) {
    Md5Digits digits;
    return digits.Read(text);
}

}  // namespace reef
