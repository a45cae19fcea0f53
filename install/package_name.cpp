/*
 * Tests names against a fixed order of rules, returning the first that fails, and makes names
 * printable for logs.
 */
#include "install/package_name.h"

namespace reef {

std::string PackageNameProblem(std::string_view name) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty()) return "the name is empty";
    if (name.front() == '/' || (name.size() >= 2 && name[1] == ':' && isLetter(name[0])))
        return "the name is an absolute path";
    if (name.find('\0') != std::string_view::npos) return "the name holds a NUL byte";
    if (name.find('\\') != std::string_view::npos) return "the name holds a backslash";
    // The two dots are refused anywhere, so "a..b" fails as well as a ".." segment.
    if (name.find("..") != std::string_view::npos) return "the name holds \"..\"";
    return {};
}

std::string PrintableName(std::string_view name) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : name) {
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable. A line feed, 0x0a,
        // becomes \x0a.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace reef
