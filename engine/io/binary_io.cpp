/*
 * Reads and writes length-prefixed binary data. The reader checks that enough bytes remain before
 * it advances, and the writer produces the same prefix form that the reader decodes. Errors leave
 * through Short and Malformed, which report the current offset.
 */
#include "engine/io/binary_io.h"

#include "engine/base/error.h"

namespace reef {

namespace {
constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;
constexpr int kMaxLengthGroups = 5;
}  // namespace

std::uint32_t ByteReader::Length(const char* what) {
    // 64 bits wide, because five groups carry up to 35 bits; a 32-bit value would lose the top
    // ones before the limit check.
    std::uint64_t length = 0;
    for (int group = 0;; ++group) {
        if (group == kMaxLengthGroups) Malformed(what);
        const std::uint8_t b = U8(what);
        // The bytes AC 02 give 0x2C | 2 << 7 = 44 + 256 = 300.
        length |= std::uint64_t(b & 0x7F) << (7 * group);
        if (!(b & 0x80)) break;
    }
    if (length > kMaxLength) Malformed(what);
    return std::uint32_t(length);
}

std::string ByteReader::String(const char* what) {
    const std::uint32_t length = Length(what);
    return std::string(Bytes(length, what));
}

std::string_view ByteReader::Bytes(std::size_t n, const char* what) {
    Need(n, what);
    // The view points into the reader's input, so it is valid only as long as that data is; String
    // returns a copy instead.
    std::string_view s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
}

void ByteReader::Short(const char* what, std::size_t needed) {
    throw Error(std::string("the data ends inside ") + what + ": " + std::to_string(needed) +
                " bytes needed at offset " + std::to_string(offset()) + ", " +
                std::to_string(remaining()) + " left");
}

void ByteReader::Malformed(const char* what) {
    throw Error(std::string("the length prefix of ") + what +
                " is malformed (more than 5 groups, or above 2^31-1) before offset " +
                std::to_string(offset()));
}

void ByteWriter::Length(std::uint32_t n) {
    // Runs at least once, so a length of 0 is written as one zero byte.
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        U8(b);
    } while (n);
}

void ByteWriter::String(std::string_view s) {
    if (s.size() > kMaxLength)
        throw Error("a stored string holds at most 2^31-1 bytes, not " + std::to_string(s.size()));
    Length(std::uint32_t(s.size()));
    Bytes(s);
}

}  // namespace reef
