/*
 * Keeps the last progress value and passes each store on to the sink. The value is atomic, so Last
 * reads it without the mutex.
 */
#include "install/decompress_progress.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace reef {

namespace {
std::mutex g_mu;
DecompressProgress::Sink g_sink;
std::atomic<float> g_last{0};
}  // namespace

void DecompressProgress::SetSink(Sink sink) {
    std::lock_guard lock(g_mu);
    g_sink = std::move(sink);
}

void DecompressProgress::Store(float percent) {
    std::lock_guard lock(g_mu);
    g_last = percent;
    // The sink runs under g_mu, so it must not call Store, SetSink or Reset itself.
    if (g_sink) g_sink(percent);
}

float DecompressProgress::Last() {
    return g_last;
}

void DecompressProgress::Reset() {
    std::lock_guard lock(g_mu);
    g_sink = nullptr;
    g_last = 0;
}

}  // namespace reef
