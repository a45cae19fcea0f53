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

// MD5 of a file of any size, read in 1 MiB chunks, as 32 lower-case hex digits. Throws
// reef::Error "<path>: <cause>" when the file cannot be read. Holds no shared state: safe on
// worker threads.
std::string Md5FileHex(const std::string& path);

// Two lower-case hex digits per byte.
std::string HexLower(std::span<const std::uint8_t> bytes);

}  // namespace reef
