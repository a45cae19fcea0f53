// The game-server frame decoder fed in chunks of every size: the messages it cuts must be the
// stream's frames, whatever the cut points, and encoding them again gives the stream back. Each
// message cut in place is then read through a message buffer as a script would, the reads
// chosen by the message's own bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "fuzz_support.h"
#include "net/byte_buffer.h"
#include "net/framing.h"

using namespace reef;

namespace {

void ReadAsAScript(const std::shared_ptr<const std::string>& block, const FrameCut& cut) {
    ByteBuffer in(block, cut.offset, cut.size);
    try {
        for (int i = 0; i < 64 && in.remaining() > 0; ++i) {
            const std::uint8_t op = in.ReadByte();
            const int len = int(op >> 3) - 4;  // negative lengths too
            switch (op & 7) {
                case 0: in.ReadShort(); break;
                case 1: in.ReadInt(); break;
                case 2: in.ReadLong(); break;
                case 3: in.ReadFloat(); break;
                case 4: in.ReadDouble(); break;
                case 5: in.ReadString(len); break;
                case 6: in.ReadBytes(len); break;
                default: ByteBuffer(in).ReadBuffer(len); break;
            }
            if (in.position() > in.size()) fuzz::Broken("a read ran past the message");
        }
    } catch (const Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte sets the chunk sizes, the rest is the stream.
    const std::size_t step = std::size_t(data[0]) + 1;
    const std::string_view stream = fuzz::Text(data + 1, size - 1);

    FrameDecoder decoder;
    std::vector<std::string> messages;
    std::vector<FrameCut> cuts;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        const std::size_t n = std::min(step, stream.size() - at);
        if ((at / step) % 2 == 0) {
            decoder.Feed(stream.data() + at, n, messages);
        } else {
            cuts.clear();
            auto block = decoder.Feed(stream.data() + at, n, cuts);
            if (!block && !cuts.empty()) fuzz::Broken("cuts without a block");
            for (const FrameCut& c : cuts) {
                if (c.offset > block->size() || c.size > block->size() - c.offset)
                    fuzz::Broken("a cut lies outside its block");
                messages.emplace_back(block->substr(c.offset, c.size));
                ReadAsAScript(block, c);
            }
        }
    }

    std::string again;
    for (const std::string& m : messages) {
        auto frame = EncodeFrame(m);
        if (!frame) fuzz::Broken("a cut message cannot be framed");
        again += *frame;
    }
    if (again.size() + decoder.buffered() != stream.size() ||
        stream.substr(0, again.size()) != again)
        fuzz::Broken("the cut messages are not the stream's frames");
    return 0;
}
