#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/utf8.h"

namespace reef {

// The message buffer through which scripts write outgoing and read incoming game-server
// messages. Byte arrays are std::string, byte-exact.
//
// Encodings: integers little-endian (WriteShort/ReadShort unsigned 16-bit, Int signed 32-bit,
// Long signed 64-bit), Float and Double IEEE 754 big-endian, Byte one unsigned byte. Strings
// and byte blocks are written as they are, without a length or terminator; a message format
// that needs a length writes it itself (for example with WriteShort).
//
// A buffer is in write mode (ByteBuffer()) or in read mode over given data (ByteBuffer(data));
// writes append, reads advance from the start. ReadByte/Short/Int/Long/Float/Double past the
// end throw reef::Error and do not move; ReadString/ReadBytes/ReadBuffer return only what
// remains. Reading a write-mode buffer, writing a read-mode one, or using a closed buffer
// throws reef::Error. Not thread-safe: one owner at a time.
//
// Scripts see a Long as a plain number when it lies in [-2^53, 2^53], where every integer is a
// double, so arithmetic and comparisons on it stay exact; beyond that ReadLong gives its
// decimal text ("9007199254740993", "-9223372036854775808"). WriteLong takes an integral number
// in [-2^63, 2^63) or a decimal string (an optional "-", then digits only) in the 64-bit range;
// anything else (a fraction, a number or text outside the range, "1e3", " 12", other types) is
// refused with an error naming the value. So every value read can be written back unchanged.
// Lua number literals beyond 2^53 are already rounded when the host sees them: scripts pass such
// values as strings.
//
// A received message reads the chunk it came in without a copy; holding its buffer keeps that
// chunk's memory (a few kilobytes), a copy of the buffer owns its bytes.
class ByteBuffer {
public:
    ByteBuffer();
    explicit ByteBuffer(std::string data);
    // Read mode over bytes [offset, offset + size) of shared, immutable data, without a copy
    // (received messages share the chunk they came in). Throws when the range is outside.
    ByteBuffer(std::shared_ptr<const std::string> data, std::size_t offset, std::size_t size);
    // Copies own their bytes, also of a buffer that reads borrowed bytes.
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    // In read mode the length of the wrapped data; scripts may read and set it.
    std::int32_t buffLen = 0;

    void WriteByte(std::uint8_t v);
    void WriteShort(std::uint16_t v);
    void WriteInt(std::int32_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // The text's UTF-8 bytes.
    void WriteString(std::string_view v);
    void WriteBytes(std::string_view v);
    // The bytes of a script byte string.
    void WriteBuffer(std::string_view strBuffer);

    std::uint8_t ReadByte();
    std::uint16_t ReadShort();
    std::int32_t ReadInt();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    // At most `len` bytes decoded as UTF-8 (each ill-formed sequence becomes U+FFFD). A
    // negative length throws.
    std::string ReadString(int len);
    // At most `len` bytes as they are. A negative length throws.
    std::string ReadBytes(int len);
    std::string ReadBuffer(int len);

    // Everything in the buffer: what was written so far, or the wrapped data in read mode.
    std::string ToBytes() const;
    void Flush() {}
    // Drops the content; every later use throws.
    void Close();

    bool isReadMode() const { return mode_ == Mode::Read; }
    bool isClosed() const { return mode_ == Mode::Closed; }
    std::size_t position() const { return pos_; }
    // Bytes in the buffer: written so far, or the wrapped data in read mode.
    std::size_t size() const { return content().size(); }
    // Unread bytes in read mode.
    std::size_t remaining() const { return content().size() - pos_; }

    // Read mode over bytes that the creator keeps alive as long as this buffer: a received
    // chunk's buffers are allocated together with the chunk. Only the socket can make the key.
    class Borrow {
        Borrow() = default;
        friend class SocketLink;
    };
    ByteBuffer(Borrow, std::string_view data);

private:
    enum class Mode { Write, Read, Closed };
    void Append(const void* data, std::size_t n);
    void AppendBigEndian(std::uint64_t bits, int size);
    // The next `n` bytes, which must all be there; advances.
    const unsigned char* Take(std::size_t n, const char* who);
    // At most `len` bytes; advances.
    std::string TakeUpTo(int len, const char* who);
    void RequireWrite(const char* who) const;
    void RequireRead(const char* who) const;

    std::string_view content() const {
        if (borrowed_) return std::string_view(borrowed_, size_);
        return shared_ ? std::string_view(*shared_).substr(offset_, size_)
                       : std::string_view(stream_);
    }

    std::string stream_;                         // written bytes, or the data read
    std::shared_ptr<const std::string> shared_;  // or the shared data read, from offset_
    const char* borrowed_ = nullptr;             // or borrowed data
    std::size_t offset_ = 0, size_ = 0;
    std::size_t pos_ = 0;
    Mode mode_;
};

}  // namespace reef
