/*
 * Computes MD5 sums over a slice of a byte buffer and compares them with recorded hex texts; both
 * checks first have InRange test the slice, then let GetMD5 hash it.
 */
#include "update/file_check.h"

#include <cctype>
#include <span>

#include "crypto/digest.h"
#include "update/entity_map.h"

namespace reef {

bool SameMd5Hex(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsMd5Hex(std::string_view text) {
    Md5Digits digits;
    return digits.Read(text);
}

}  // namespace reef

namespace reef::Tormik {

namespace {

bool InRange(const Bytes& buffer, std::size_t offset, std::size_t count) {
    // Subtracting instead of adding keeps offset + count from wrapping: with 10 bytes, offset 4
    // and count 6 pass, count 7 fails.
    return offset <= buffer.size() && count <= buffer.size() - offset;
}

}  // namespace

std::string FileCheck::GetMD5(const std::uint8_t* buffer, std::size_t offset, std::size_t count) {
    static const char* hex = "0123456789ABCDEF";
    const Md5Digest digest = Md5(std::span<const std::uint8_t>(buffer + offset, count));
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : digest) {
        // High digit first: the byte 0x3A becomes "3A".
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
    const bool same = computed == recordMD5;
    // The computed sum replaces the caller's record even on a mismatch; a slice outside the buffer
    // returns earlier and leaves it as it was.
    recordMD5 = std::move(computed);
    return same;
}

}  // namespace reef::Tormik
