// The streaming receiver of a segment request.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/web_request.h"
#include "update/file_writer_buffer.h"

namespace reef::Tormik {

// Appends every piece of the body to its buffer and reports its size; the end of a successful
// body trims the buffer. With a limit (the length of the range asked for) a body that runs past
// it is refused at once: the transfer stops there (a server that ignores the range and sends the
// whole merged file costs the range's length, not the file's), and the attempt fails.
class HttpDownloadHandler final : public DownloadHandlerScript {
public:
    // Called with the size of every non-empty piece, on the main thread.
    std::function<void(std::size_t)> onReceive;

    void SetLimit(std::size_t bytes) { limit_ = bytes; }

    bool ReceiveData(const char* data, std::size_t length) override {
        if (length == 0) return true;
        if (limit_ && length > *limit_ - received_) {
            overrun_ = true;
            return false;
        }
        received_ += length;
        writer_.Write(reinterpret_cast<const std::uint8_t*>(data), 0, length);
        if (onReceive) onReceive(length);
        return true;
    }
    std::string refusal() const override {
        if (!overrun_) return {};
        return "the server sent more than the " + std::to_string(*limit_) +
               " bytes of the range (it ignores Range)";
    }
    bool overrun() const { return overrun_; }
    void CompleteContent() override { writer_.WriteEnd(); }

    // The body once it has ended; null before.
    std::shared_ptr<const Bytes> Data() const { return writer_.Data(); }
    const FileWriterBuffer& writer() const { return writer_; }

private:
    FileWriterBuffer writer_;
    std::optional<std::size_t> limit_;
    std::size_t received_ = 0;
    bool overrun_ = false;
};

}  // namespace reef::Tormik
