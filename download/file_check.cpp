/*
 * Computes MD5 digests of byte ranges as hex text and compares them with expected ones. Both
 * checks test the range against the buffer first, since GetMD5 itself does not.
 */
#include "download/file_check.h"

#include <span>

#include "crypto/digest.h"
#include "install/md5_hex.h"

namespace reef::Tormik {

namespace {

// Subtracts instead of adding, so a huge count cannot wrap around. In 10 bytes, offset 4 with
// count 6 passes and count 7 fails.
bool InRange(const Bytes& buffer, std::size_t offset, std::size_t count) {
    return offset <= buffer.size() && count <= buffer.size() - offset;
}

}  // namespace

std::string FileCheck::GetMD5(const std::uint8_t* buffer, std::size_t offset, std::size_t count) {
    static const char* hex = "0123456789ABCDEF";
    const Md5Digest digest = Md5(std::span<const std::uint8_t>(buffer + offset, count));
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : digest) {
        // High half first: 0x3F becomes "3F".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool FileCheck::CheckByMD5(const Bytes& buffer, std::size_t offset, std::size_t count,
                           std::string_view md5) {
    if (!InRange(buffer, offset, count)) return false;
    return SameMd5Hex(GetMD5(buffer.data(), offset, count), md5);
}

bool FileCheck::CheckMD5(const Bytes& buffer, std::size_t offset, std::size_t count,
                         std::string& recordMD5) {
    if (!InRange(buffer, offset, count)) return false;
    std::string computed = GetMD5(buffer.data(), offset, count);
    // Case counts here, so a record with lower-case letters never matches.
    const bool same = computed == recordMD5;
    recordMD5 = std::move(computed);
    return same;
}

}  // namespace reef::Tormik
