#pragma once
// Times a bound call against the hand-written Lua C API code doing the same work. Each
// iteration runs `calls` bound calls, then `calls` raw ones, so both see the same machine
// state; the time reported is the bound one. A call may stand for `itemsPerCall` items (a
// script loop of that many calls). Counters: "raw_ns" per raw item and "vs_raw", the ratio
// bound/raw over the whole run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace reef::bench {

template <class Bound, class Raw>
void VersusRaw(benchmark::State& st, int calls, Bound&& bound, Raw&& raw, int itemsPerCall = 1) {
    using Clock = std::chrono::steady_clock;
    Clock::duration boundTime{}, rawTime{};
    for (auto _ : st) {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i) bound(i);
        const auto t1 = Clock::now();
        st.PauseTiming();
        const auto t2 = Clock::now();
        for (int i = 0; i < calls; ++i) raw(i);
        rawTime += Clock::now() - t2;
        boundTime += t1 - t0;
        st.ResumeTiming();
    }
    const double n = double(st.iterations()) * calls * itemsPerCall;
    st.SetItemsProcessed(std::int64_t(n));
    st.counters["vs_raw"] = double(boundTime.count()) / double(rawTime.count());
    st.counters["raw_ns"] = std::chrono::duration<double, std::nano>(rawTime).count() / n;
}

}  // namespace reef::bench
