/*
 * Rebuilds a URL for the log from its scheme, host with port, and path.
 */
#include "download/url_for_log.h"

namespace reef {

std::string UrlForLog(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0)
        return "(" + std::to_string(url.size()) + " characters)";
    const auto authorityStart = scheme + 3;
    auto authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // Searching for the last '@' removes all user information even if it contains an '@' itself:
    // "a@b@host" becomes "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    const auto pathEnd = url.find_first_of("?#", authorityEnd);
    std::string out(url.substr(0, authorityStart));
    out += authority;
    out += url.substr(authorityEnd,
                      (pathEnd == std::string_view::npos ? url.size() : pathEnd) - authorityEnd);
    if (pathEnd != std::string_view::npos && url[pathEnd] == '?') out += "?\xE2\x80\xA6";
    return out;
}

}  // namespace reef
