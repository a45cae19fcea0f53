#pragma once
#include <cstdint>

namespace reef {

// Local time in 100-nanosecond ticks since 0001-01-01: the "?t=" query value that defeats
// caches.
std::int64_t LocalTicksNow();

}  // namespace reef
