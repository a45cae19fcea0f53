#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace reef {

// Stored binary data: fixed-width integers and floats little-endian; a string is its byte count
// in 7-bit groups (low group first, top bit set while more follow), then the bytes.

template <class T>
concept LittleEndianValue = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// The unsigned integer of T's size that holds its bits.
template <LittleEndianValue T>
using StoredBits = std::make_unsigned_t<
    std::conditional_t<std::is_floating_point_v<T>,
                       std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>, T>>;

// The value stored at `p`; the caller makes sure sizeof(T) bytes are there.
template <LittleEndianValue T>
T LoadLittleEndian(const std::uint8_t* p) {
    using U = StoredBits<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u = U(u | U(p[i]) << (8 * i));
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<T>(u);
    else
        return T(u);
}

// Stores `v` at `p`; the caller makes sure sizeof(T) bytes are there.
template <LittleEndianValue T>
void StoreLittleEndian(std::uint8_t* p, T v) {
    using U = StoredBits<T>;
    const U u = std::bit_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = std::uint8_t(u >> (8 * i));
}

// Reads that layout front to back and never past the end. A read that runs out of data, or a
// length prefix of more than five groups or above 2^31-1, throws reef::Error; a format words
// those errors itself by overriding Short and Malformed. Each read names its field (`what`).
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    explicit ByteReader(std::string_view bytes)
        : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}
    virtual ~ByteReader() = default;

    std::size_t size() const { return bytes_.size(); }
    std::size_t offset() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    template <LittleEndianValue T>
    T Read(const char* what) {
        Need(sizeof(T), what);
        const T v = LoadLittleEndian<T>(bytes_.data() + pos_);
        pos_ += sizeof(T);
        return v;
    }
    std::uint8_t U8(const char* what) { return Read<std::uint8_t>(what); }
    std::uint16_t U16(const char* what) { return Read<std::uint16_t>(what); }
    std::uint32_t U32(const char* what) { return Read<std::uint32_t>(what); }
    std::uint64_t U64(const char* what) { return Read<std::uint64_t>(what); }
    std::int32_t I32(const char* what) { return Read<std::int32_t>(what); }
    std::int64_t I64(const char* what) { return Read<std::int64_t>(what); }
    float F32(const char* what) { return Read<float>(what); }

    // A 7-bit length prefix.
    std::uint32_t Length(const char* what);
    // A length-prefixed string.
    std::string String(const char* what);
    // The next `n` bytes, as they are.
    std::string_view Bytes(std::size_t n, const char* what);
    // Throws as a short read unless `n` more bytes are there.
    void Need(std::size_t n, const char* what) {
        if (n > remaining()) Short(what, n);
    }

protected:
    // `what` needs `needed` bytes at offset(), more than remaining(). Must throw.
    [[noreturn]] virtual void Short(const char* what, std::size_t needed);
    // The length prefix of `what`, ending before offset(), is too long. Must throw.
    [[noreturn]] virtual void Malformed(const char* what);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Appends values in that layout.
class ByteWriter {
public:
    template <LittleEndianValue T>
    void Write(T v) {
        std::uint8_t b[sizeof(T)];
        StoreLittleEndian(b, v);
        bytes_.append(reinterpret_cast<const char*>(b), sizeof(T));
    }
    void U8(std::uint8_t v) { bytes_.push_back(char(v)); }
    void U16(std::uint16_t v) { Write(v); }
    void U32(std::uint32_t v) { Write(v); }
    void U64(std::uint64_t v) { Write(v); }
    void I32(std::int32_t v) { Write(v); }
    void I64(std::int64_t v) { Write(v); }
    void F32(float v) { Write(v); }

    // A 7-bit length prefix.
    void Length(std::uint32_t n);
    // `s` with its length prefix; throws reef::Error for a string of 2^31 bytes or more.
    void String(std::string_view s);
    // `s` as it is.
    void Bytes(std::string_view s) { bytes_ += s; }

    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

}  // namespace reef
