#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/byte_buffer.h"

namespace reef {

// Codes of the events the socket clients post to the network manager's queue.
struct Protocal {
    static constexpr std::int32_t Connect = 101;     // connected, no data
    static constexpr std::int32_t Exception = 102;   // connect failure or connection lost, no data
    static constexpr std::int32_t Disconnect = 103;  // the server closed the connection, no data
    static constexpr std::int32_t Message = 104;     // one received message
};

// How a connection ended.
enum class DisType : std::int32_t { Exception = 0, Disconnect = 1 };

inline const char* DisTypeName(DisType t) {
    return t == DisType::Exception ? "Exception" : "Disconnect";
}

// One queued event: its code and, for Protocal::Message only, the message in a read-mode buffer.
using NetEvent = std::pair<std::int32_t, std::shared_ptr<ByteBuffer>>;

// The messages of one received chunk, queued together as one 104 event per buffer. The buffers
// may borrow their bytes from `block`; each handed-out buffer keeps the whole batch alive.
struct MessageBatch {
    std::shared_ptr<const std::string> block;
    std::vector<ByteBuffer> buffers;
    std::size_t wireBytes = 0;  // the frames' bytes on the wire, length prefixes included
};

}  // namespace reef
