// The in-memory sink that collects one response body.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace reef::Tormik {

using Bytes = std::vector<std::uint8_t>;

// Collects bytes; WriteEnd marks the end and makes them readable as Data.
class IFileWriter {
public:
    virtual ~IFileWriter() = default;
    // Appends len bytes of buff, starting at buff[pos].
    virtual void Write(const std::uint8_t* buff, std::size_t pos, std::size_t len) = 0;
    virtual void Write(std::uint8_t byte) = 0;
    virtual void WriteEnd() = 0;
    // Forgets everything written; the writer can be used again.
    virtual void Clear() = 0;
    // The bytes written, trimmed, once WriteEnd has run; null before.
    virtual std::shared_ptr<const Bytes> Data() const = 0;
};

// A growable buffer: BUFF_LENGTH bytes to start, grown in steps of BUFF_EXPAND_STEP, as many
// steps at once as a write needs.
class FileWriterBuffer final : public IFileWriter {
public:
    static constexpr std::size_t BUFF_LENGTH = 1048576;
    static constexpr std::size_t BUFF_EXPAND_STEP = 2097152;

    FileWriterBuffer();

    void Write(const std::uint8_t* buff, std::size_t pos, std::size_t len) override;
    void Write(std::uint8_t byte) override;
    void WriteEnd() override;
    void Clear() override;
    std::shared_ptr<const Bytes> Data() const override { return data_; }

    // Before the first write: room for exactly `bytes`, so that writes up to that total never
    // move the buffer (a reader may follow the writer through Peek).
    void ReserveExactly(std::size_t bytes);
    // The bytes written so far, before WriteEnd.
    const std::uint8_t* Peek() const { return buffer_.data(); }

    std::size_t Length() const { return data_ ? data_->size() : buffer_.size(); }
    std::size_t Capacity() const { return data_ ? data_->capacity() : buffer_.capacity(); }

private:
    void Reserve(std::size_t extra);

    Bytes buffer_;
    std::shared_ptr<const Bytes> data_;
};

}  // namespace reef::Tormik
