#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reef {

using Md5Digest = std::array<std::uint8_t, 16>;

// MD5 (RFC 1321) of the bytes: the raw 16-byte digest.
Md5Digest Md5(std::span<const std::uint8_t> bytes);
Md5Digest Md5(std::string_view bytes);

// MD5 of the bytes (e.g. UTF-8 text) as 32 lower-case hex digits.
std::string Md5Hex(std::string_view bytes);

// Two lower-case hex digits per byte.
std::string HexLower(std::span<const std::uint8_t> bytes);

}  // namespace reef
