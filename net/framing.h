#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reef {

// Frames on the game-server connection, both directions: the payload length as an unsigned
// 16-bit big-endian number (not counting itself), then the payload.
constexpr std::size_t kMaxFramePayload = 65535;

// The frame for `payload`, or nothing when the payload is longer than kMaxFramePayload (its
// length cannot be written; a truncated prefix would desynchronise the stream).
std::optional<std::string> EncodeFrame(std::string_view payload);

// The error logged when a payload is refused for its size.
std::string OversizedPayloadError(const char* who, std::size_t size);

// Where one cut message lies in the block returned by FrameDecoder::Feed.
struct FrameCut {
    std::size_t offset = 0, size = 0;
};

// Cuts a received byte stream into messages. Bytes that do not yet form a whole message are
// kept for the next chunk. A message is cut while more than 2 unread bytes remain, so an empty
// message is delivered only once another byte follows its prefix. One thread at a time.
class FrameDecoder {
public:
    // Appends the chunk and cuts out every message it completes. Returns the block holding
    // them (null when the chunk completes none) and adds where each lies in it to `cuts`, in
    // order.
    std::shared_ptr<const std::string> Feed(const char* data, std::size_t n,
                                            std::vector<FrameCut>& cuts);
    // The same, each message copied into a string of its own.
    void Feed(const char* data, std::size_t n, std::vector<std::string>& out);
    // Bytes kept for the next chunk.
    std::size_t buffered() const { return buffer_.size(); }
    void Reset() { buffer_.clear(); }

private:
    std::string buffer_;
    std::vector<FrameCut> cuts_;
};

}  // namespace reef
