// The streaming receiver of a segment request.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "engine/io/web_request.h"
#include "update/file_writer_buffer.h"

namespace reef::Tormik {

// Appends every piece of the body to its buffer and reports its size; the end of a successful
// body trims the buffer. With a limit (the length of the range asked for) only that many bytes
// are kept and the rest is counted and dropped: a server that ignores the range (a 200 with the
// whole merged file) cannot make the buffer hold more than was asked for; the digest check then
// judges what was kept.
class HttpDownloadHandler final : public DownloadHandlerScript {
public:
    // Called with the size of every non-empty piece, on the main thread.
    std::function<void(std::size_t)> onReceive;

    void SetLimit(std::size_t bytes) { limit_ = bytes; }

    bool ReceiveData(const char* data, std::size_t length) override {
        if (length == 0) return true;
        std::size_t keep = length;
        if (limit_) keep = received_ >= *limit_ ? 0 : std::min(length, *limit_ - received_);
        received_ += length;
        if (keep) writer_.Write(reinterpret_cast<const std::uint8_t*>(data), 0, keep);
        if (onReceive) onReceive(length);
        return true;
    }
    void CompleteContent() override { writer_.WriteEnd(); }

    // The body once it has ended; null before.
    std::shared_ptr<const Bytes> Data() const { return writer_.Data(); }
    const FileWriterBuffer& writer() const { return writer_; }

private:
    FileWriterBuffer writer_;
    std::optional<std::size_t> limit_;
    std::size_t received_ = 0;
};

}  // namespace reef::Tormik
