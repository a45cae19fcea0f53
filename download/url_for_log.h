// URLs as they may appear in logs: tokens and credentials cut out.
#pragma once
#include <string>
#include <string_view>

namespace reef {

// The URL without its user information, query and fragment ("?…" marks a dropped query), so
// that signed or token-bearing addresses are never logged whole. Text that is not a URL with a
// scheme is reduced to its length.
std::string UrlForLog(std::string_view url);

}  // namespace reef
