/*
 * Builds a zip archive in memory in one pass over the entries. Local headers, names and data go
 * straight to the output, while the directory records collect in a second string that is appended
 * after the last entry and followed by the end record. Sizes and offsets are written in 32 bits,
 * name lengths and the entry count in 16, so the input must stay within those limits.
 */
#include "tests/support/stored_zip.h"

#include <cstdint>

namespace reef::test {

namespace {

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // The bracket is all ones when the low bit is set and zero otherwise, which applies the
        // polynomial without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    for (auto& [name, data] : entries) {
        // The offset must be taken before the local header is appended.
        const std::uint32_t crc = Crc32(data), offset = std::uint32_t(out.size());
        const auto common = [&](std::string& s) {
            Le(s, 20, 2);      // version needed
            Le(s, 0x0800, 2);  // flags: UTF-8 names
            Le(s, 0, 2);       // stored
            Le(s, 0, 2);       // time
            Le(s, 0x21, 2);    // date: 1980-01-01
            Le(s, crc, 4);
            Le(s, std::uint32_t(data.size()), 4);
            Le(s, std::uint32_t(data.size()), 4);
            Le(s, std::uint32_t(name.size()), 2);
            Le(s, 0, 2);  // extra length
        };
        Le(out, 0x04034b50, 4);
        common(out);
        out += name;
        out += data;
        Le(central, 0x02014b50, 4);
        Le(central, 20, 2);  // version made by
        common(central);
        Le(central, 0, 2);  // comment length
        Le(central, 0, 2);  // disk
        Le(central, 0, 2);  // internal attributes
        Le(central, 0, 4);  // external attributes
        Le(central, offset, 4);
        central += name;
    }
    const std::uint32_t centralOffset = std::uint32_t(out.size());
    out += central;
    Le(out, 0x06054b50, 4);
    Le(out, 0, 2);
    Le(out, 0, 2);
    // The archive is a single disk, so its entry count and the total are the same.
    Le(out, std::uint32_t(entries.size()), 2);
    Le(out, std::uint32_t(entries.size()), 2);
    Le(out, std::uint32_t(central.size()), 4);
    Le(out, centralOffset, 4);
    Le(out, 0, 2);
    return out;
}

}  // namespace reef::test
