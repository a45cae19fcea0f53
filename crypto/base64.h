#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/error.h"

namespace reef {

// Standard Base64 (RFC 4648 alphabet "+/") with "=" padding, on one line.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

// Strict decoding: the length is a multiple of 4, only alphabet characters, at most two "="
// and only at the end, no whitespace. Throws reef::Error otherwise (the message never quotes
// the input).
std::vector<std::uint8_t> Base64Decode(std::string_view text);

}  // namespace reef
