/*
 * Collects bytes in a growing vector and, at WriteEnd, freezes them into a shared read-only one. A
 * set data_ means frozen, and buffer_ is then empty until the next write or Clear.
 */
#include "download/file_writer_buffer.h"

#include <utility>

namespace reef::Tormik {

FileWriterBuffer::FileWriterBuffer() {
    buffer_.reserve(BUFF_LENGTH);
}

void FileWriterBuffer::Reserve(std::size_t extra) {
    if (data_) {
        // Writing after the end: go on from the bytes already handed out.
        buffer_ = *data_;
        // Holders of the old pointer keep their bytes; the writer goes on with its own copy.
        data_.reset();
    }
    const std::size_t need = buffer_.size() + extra;
    const std::size_t capacity = buffer_.capacity();
    if (need <= capacity) return;
    // Rounds up to whole steps: one byte beyond a capacity of 1048576 takes one step, so 3145728
    // is reserved.
    const std::size_t steps = (need - capacity + BUFF_EXPAND_STEP - 1) / BUFF_EXPAND_STEP;
    buffer_.reserve(capacity + steps * BUFF_EXPAND_STEP);
}

void FileWriterBuffer::ReserveExactly(std::size_t bytes) {
    if (data_ || !buffer_.empty()) return;
    Bytes exact;
    exact.reserve(bytes);
    buffer_.swap(exact);
}

void FileWriterBuffer::Write(const std::uint8_t* buff, std::size_t pos, std::size_t len) {
    if (len == 0) return;
    Reserve(len);
    buffer_.insert(buffer_.end(), buff + pos, buff + pos + len);
}

void FileWriterBuffer::Write(std::uint8_t byte) {
    Reserve(1);
    buffer_.push_back(byte);
}

void FileWriterBuffer::WriteEnd() {
    if (data_) return;
    buffer_.shrink_to_fit();
    data_ = std::make_shared<const Bytes>(std::move(buffer_));
    buffer_ = Bytes();
}

void FileWriterBuffer::Clear() {
    data_.reset();
    buffer_.clear();
    // WriteEnd and ReserveExactly can leave less than the starting room.
    if (buffer_.capacity() < BUFF_LENGTH) buffer_.reserve(BUFF_LENGTH);
}

}  // namespace reef::Tormik
