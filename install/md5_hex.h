// MD5 digests written as hex digits.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace reef {

// The one rule for MD5 digests in hex: equal when they name the same 16 bytes, whatever the
// case of the letters. Used by the downloader, the verifier and the zip-folder check alike.
bool SameMd5Hex(std::string_view a, std::string_view b);
// 32 hexadecimal digits, either case.
bool IsMd5Hex(std::string_view text);

// An md5 of 32 hex digits read in one pass: its 16 bytes and the case its letters take.
struct Md5Digits {
    std::array<std::uint8_t, 16> bytes{};
    bool lower = false, upper = false;
    // False, leaving the fields unspecified, unless `text` is 32 hex digits.
    bool Read(std::string_view text);
};

}  // namespace reef
