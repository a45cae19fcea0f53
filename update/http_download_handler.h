// The streaming receiver of a segment request.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "engine/web_request.h"
#include "update/file_writer_buffer.h"

namespace reef::Tormik {

// Appends every piece of the body to its buffer and reports its size; the end of a successful
// body trims the buffer.
class HttpDownloadHandler final : public DownloadHandlerScript {
public:
    // Called with the size of every non-empty piece, on the main thread.
    std::function<void(std::size_t)> onReceive;

    bool ReceiveData(const char* data, std::size_t length) override {
        if (length == 0) return true;
        writer_.Write(reinterpret_cast<const std::uint8_t*>(data), 0, length);
        if (onReceive) onReceive(length);
        return true;
    }
    void CompleteContent() override { writer_.WriteEnd(); }

    // The body once it has ended; null before.
    std::shared_ptr<const Bytes> Data() const { return writer_.Data(); }
    const FileWriterBuffer& writer() const { return writer_; }

private:
    FileWriterBuffer writer_;
};

}  // namespace reef::Tormik
