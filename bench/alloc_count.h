#pragma once
// Counts heap allocations made by the bench executable (every operator new).
#include <cstdint>

namespace reef::bench {

std::uint64_t AllocationCount();

}  // namespace reef::bench
