/*
 * Counts from the Unix epoch: nanoseconds divided by 100 give UTC ticks, and tm_gmtoff, in seconds
 * east of UTC, is scaled to ticks to reach local time.
 */
#include "update/local_ticks.h"

#include <chrono>
#include <ctime>

namespace reef {

std::int64_t LocalTicksNow() {
    using namespace std::chrono;
    constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const std::int64_t sinceEpoch =
        duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
    return kUnixEpochTicks + sinceEpoch + std::int64_t(local.tm_gmtoff) * 10'000'000;
}

}  // namespace reef
