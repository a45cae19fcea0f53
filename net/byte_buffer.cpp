#include "net/byte_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/error.h"

namespace reef {

namespace {

// Starts at the last byte, the most significant: 34 12 gives (0x12 << 8) | 0x34 = 0x1234. Shifting
// makes the result independent of the host's byte order and of alignment.
std::uint64_t LoadLittleEndian(const unsigned char* p, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t LoadBigEndian(const unsigned char* p, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

ByteBuffer::ByteBuffer() : mode_(Mode::Write) {}

// buffLen is declared before stream_ and so initialised first: the size is read before the move
// takes the data.
ByteBuffer::ByteBuffer(std::string data)
    : buffLen(std::int32_t(data.size())), stream_(std::move(data)), mode_(Mode::Read) {}

ByteBuffer::ByteBuffer(std::shared_ptr<const std::string> data, std::size_t offset,
                       std::size_t size)
    : buffLen(std::int32_t(size)),
      shared_(std::move(data)),
      offset_(offset),
      size_(size),
      mode_(Mode::Read) {
    // Compares size with what is left after offset, because offset + size could wrap. With 10
    // bytes, offset 8 and size 3, 3 > 2 throws.
    if (!shared_ || offset > shared_->size() || size > shared_->size() - offset)
        throw Error("ByteBuffer: the range is outside the data");
}

ByteBuffer::ByteBuffer(Borrow, std::string_view data)
    : buffLen(std::int32_t(data.size())),
      borrowed_(data.data()),
      size_(data.size()),
      mode_(Mode::Read) {}

// Assignment fills in every field, mode_ included, so the rule for borrowed bytes is kept in one
// place.
ByteBuffer::ByteBuffer(const ByteBuffer& other) {
    *this = other;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept {
    *this = std::move(other);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    if (this == &other) return *this;
    buffLen = other.buffLen;
    mode_ = other.mode_;
    pos_ = other.pos_;
    if (other.borrowed_) {  // the copy may outlive the borrowed bytes: it takes its own
        stream_.assign(other.borrowed_, other.size_);
        shared_.reset();
        offset_ = size_ = 0;
    } else {
        stream_ = other.stream_;
        shared_ = other.shared_;
        offset_ = other.offset_;
        size_ = other.size_;
    }
    borrowed_ = nullptr;
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this == &other) return *this;
    // Moving from a borrowed buffer copies the bytes into this one and leaves the source
    // unchanged.
    if (other.borrowed_) return *this = static_cast<const ByteBuffer&>(other);
    buffLen = other.buffLen;
    mode_ = other.mode_;
    pos_ = other.pos_;
    stream_ = std::move(other.stream_);
    shared_ = std::move(other.shared_);
    borrowed_ = nullptr;
    offset_ = other.offset_;
    size_ = other.size_;
    return *this;
}

void ByteBuffer::RequireWrite(const char* who) const {
    if (mode_ == Mode::Write) return;
    throw Error(std::string("ByteBuffer.") + who +
                (mode_ == Mode::Closed ? ": the buffer is closed"
                                       : ": the buffer is in read mode (it wraps received data)"));
}

void ByteBuffer::RequireRead(const char* who) const {
    if (mode_ == Mode::Read) return;
    throw Error(std::string("ByteBuffer.") + who +
                (mode_ == Mode::Closed ? ": the buffer is closed"
                                       : ": the buffer is in write mode (it has no data to read)"));
}

void ByteBuffer::Append(const void* data, std::size_t n) {
    stream_.append(static_cast<const char*>(data), n);
    // In write mode the position stays at the end, so position() is the number of bytes written
    // and remaining() is 0.
    pos_ = stream_.size();
}

void ByteBuffer::AppendBigEndian(std::uint64_t bits, int size) {
    unsigned char b[8];
    // For size 4 the shifts are 24, 16, 8 and 0, so the most significant byte comes first.
    for (int i = 0; i < size; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * (size - 1 - i)));
    Append(b, std::size_t(size));
}

void ByteBuffer::WriteByte(std::uint8_t v) {
    RequireWrite("WriteByte");
    Append(&v, 1);
}

void ByteBuffer::WriteShort(std::uint16_t v) {
    RequireWrite("WriteShort");
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    Append(b, 2);
}

void ByteBuffer::WriteInt(std::int32_t v) {
    RequireWrite("WriteInt");
    // Goes through unsigned so the shifts work on the plain bit pattern: -2 is 0xFFFFFFFE and is
    // written as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    Append(b, 4);
}

void ByteBuffer::WriteLong(std::int64_t v) {
    RequireWrite("WriteLong");
    const auto u = static_cast<std::uint64_t>(v);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    Append(b, 8);
}

void ByteBuffer::WriteFloat(float v) {
    RequireWrite("WriteFloat");
    // Sends the float's bits, not a converted number: 1.0f is 0x3F800000 and is written as 3F 80
    // 00 00.
    AppendBigEndian(std::bit_cast<std::uint32_t>(v), 4);
}

void ByteBuffer::WriteDouble(double v) {
    RequireWrite("WriteDouble");
    AppendBigEndian(std::bit_cast<std::uint64_t>(v), 8);
}

void ByteBuffer::WriteString(std::string_view v) {
    RequireWrite("WriteString");
    Append(v.data(), v.size());
}

void ByteBuffer::WriteBytes(std::string_view v) {
    RequireWrite("WriteBytes");
    Append(v.data(), v.size());
}

void ByteBuffer::WriteBuffer(std::string_view strBuffer) {
    RequireWrite("WriteBuffer");
    Append(strBuffer.data(), strBuffer.size());
}

const unsigned char* ByteBuffer::Take(std::size_t n, const char* who) {
    RequireRead(who);
    if (remaining() < n)
        throw Error(std::string("ByteBuffer.") + who + ": reading " + std::to_string(n) +
                    " bytes at position " + std::to_string(pos_) + " of " +
                    std::to_string(content().size()) + " goes past the end");
    // The pointer leads into the buffer's own storage and is good only until the buffer changes;
    // the readers decode from it at once.
    auto* p = reinterpret_cast<const unsigned char*>(content().data()) + pos_;
    pos_ += n;
    return p;
}

std::string ByteBuffer::TakeUpTo(int len, const char* who) {
    RequireRead(who);
    // Checked before the cast below, where -1 would become a huge size and return everything left.
    if (len < 0)
        throw Error(std::string("ByteBuffer.") + who + ": the length " + std::to_string(len) +
                    " is negative");
    // Asking for 10 bytes with 3 left returns 3 and moves the position by 3; callers that need the
    // full length compare the result's size.
    const std::size_t n = std::min(std::size_t(len), remaining());
    std::string out(content().substr(pos_, n));
    pos_ += n;
    return out;
}

std::uint8_t ByteBuffer::ReadByte() {
    return *Take(1, "ReadByte");
}

std::uint16_t ByteBuffer::ReadShort() {
    return static_cast<std::uint16_t>(LoadLittleEndian(Take(2, "ReadShort"), 2));
}

std::int32_t ByteBuffer::ReadInt() {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(LoadLittleEndian(Take(4, "ReadInt"), 4)));
}

std::int64_t ByteBuffer::ReadLong() {
    return static_cast<std::int64_t>(LoadLittleEndian(Take(8, "ReadLong"), 8));
}

float ByteBuffer::ReadFloat() {
    // bit_cast needs types of equal size, so the 64-bit result is narrowed to 32 bits first.
    return std::bit_cast<float>(static_cast<std::uint32_t>(LoadBigEndian(Take(4, "ReadFloat"), 4)));
}

double ByteBuffer::ReadDouble() {
    return std::bit_cast<double>(LoadBigEndian(Take(8, "ReadDouble"), 8));
}

std::string ByteBuffer::ReadString(int len) {
    // The length counts raw bytes, so a cut inside a multi-byte character decodes to U+FFFD, and
    // the text's size can differ from len.
    return DecodeUtf8(TakeUpTo(len, "ReadString"));
}

std::string ByteBuffer::ReadBytes(int len) {
    return TakeUpTo(len, "ReadBytes");
}

std::string ByteBuffer::ReadBuffer(int len) {
    return TakeUpTo(len, "ReadBuffer");
}

std::string ByteBuffer::ToBytes() const {
    if (mode_ == Mode::Closed) throw Error("ByteBuffer.ToBytes: the buffer is closed");
    // Ignores the read position: bytes already read are included.
    return std::string(content());
}

void ByteBuffer::Close() {
    mode_ = Mode::Closed;
    // Swapping with a temporary releases the storage, whereas clear() may keep the capacity.
    std::string().swap(stream_);
    shared_.reset();
    borrowed_ = nullptr;
    offset_ = size_ = pos_ = 0;
}

}  // namespace reef
