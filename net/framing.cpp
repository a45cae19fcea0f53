/*
 * Puts a two-byte big-endian length before each outgoing payload and cuts an incoming stream back
 * into payloads, keeping unread bytes in one buffer so that a message may span several chunks.
 */
#include "net/framing.h"

namespace reef {

std::optional<std::string> EncodeFrame(std::string_view payload) {
    if (payload.size() > kMaxFramePayload) return std::nullopt;
    std::string frame;
    frame.reserve(2 + payload.size());
    frame.push_back(char(payload.size() >> 8));
    frame.push_back(char(payload.size() & 0xff));
    frame.append(payload);
    return frame;
}

std::string OversizedPayloadError(const char* who, std::size_t size) {
    return std::string(who) + ": a payload of " + std::to_string(size) +
           " bytes does not fit in a frame (at most " + std::to_string(kMaxFramePayload) +
           "); nothing was sent";
}

std::shared_ptr<const std::string> FrameDecoder::Feed(const char* data, std::size_t n,
                                                      std::vector<FrameCut>& cuts) {
    buffer_.append(data, n);
    const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
    const std::size_t size = buffer_.size();
    std::size_t pos = 0;
    const std::size_t first = cuts.size();
    while (size - pos > 2) {
        // Prefix bytes 01 02 give 258, so this message is cut only once 260 unread bytes are
        // present.
        const std::size_t length = (std::size_t(b[pos]) << 8) | b[pos + 1];
        if (size - pos - 2 < length) break;
        cuts.push_back(FrameCut{pos + 2, length});
        pos += 2 + length;
    }
    // The chunk stays in buffer_, so the next call starts again at the same prefix.
    if (cuts.size() == first) return nullptr;
    // The block takes the buffer as it is (its unread rest is never looked at); the rest is
    // copied to start the next buffer.
    auto block = std::make_shared<const std::string>(std::move(buffer_));
    buffer_.assign(*block, pos);
    return block;
}

void FrameDecoder::Feed(const char* data, std::size_t n, std::vector<std::string>& out) {
    // The other overload appends to the list it is given, so cuts from an earlier call must go
    // first; their offsets refer to an older block.
    cuts_.clear();
    if (auto block = Feed(data, n, cuts_))
        for (const auto& c : cuts_) out.emplace_back(*block, c.offset, c.size);
}

}  // namespace reef
