// Where unpacking reports its progress.
#pragma once
#include <functional>

namespace reef {

// The share of packages unpacked, 0..1: 0 when an unpacking starts, then (n - k) / n after each
// package reports (k packages left), from worker threads. Stores come in order (each under the
// unpacking task's lock), so the sink must be quick and must not call back into the task.
//
// UpdateManager connects its decompressPercent here once, e.g.
//     DecompressProgress::SetSink([](float p) { UpdateManager::Instance().decompressPercent = p;
//     });
// with decompressPercent an atomic (it is read on the main thread).
struct DecompressProgress {
    using Sink = std::function<void(float percent)>;

    // Replaces the sink (any thread); an empty one drops the stores.
    static void SetSink(Sink sink);
    static void Store(float percent);
    // The last value stored (0 before any).
    static float Last();
    // No sink, last value 0 (tests).
    static void Reset();
};

}  // namespace reef
