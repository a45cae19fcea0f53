#pragma once
#include <string>
#include <string_view>

namespace reef {

// `bytes` as UTF-8 text: well-formed sequences unchanged, each maximal ill-formed subpart
// replaced by U+FFFD.
std::string DecodeUtf8(std::string_view bytes);

}  // namespace reef
