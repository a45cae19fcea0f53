// Byte totals over lists that come from outside.
#pragma once
#include <cstdint>

namespace reef {

// Adds a size to a total; false (total unchanged) for a negative size or a sum past int64.
inline bool AddSize(std::int64_t& total, std::int64_t size) {
    std::int64_t sum = 0;
    if (size < 0 || __builtin_add_overflow(total, size, &sum)) return false;
    total = sum;
    return true;
}

}  // namespace reef
