/*
 * Keeps the frame counters and the replaceable clock behind them. BeginFrame must run once per
 * frame before anything reads the times.
 */
#include "engine/core/time.h"

#include <chrono>
#include <thread>

namespace reef {

double SteadyClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepUntil(double t) {
    double wait = t - Now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

namespace {
std::shared_ptr<Clock>& ClockPtr() {
    // Created on first use, so the static state below can read it during its own initialization.
    static std::shared_ptr<Clock> c = std::make_shared<SteadyClock>();
    return c;
}
}  // namespace

Time::State Time::s_ = [] {
    State s;
    s.start = ClockPtr()->Now();
    return s;
}();

Clock& Time::clock() {
    return *ClockPtr();
}

double Time::realtimeSinceStartup() {
    return ClockPtr()->Now() - s_.start;
}

void Time::Reset(std::shared_ptr<Clock> clock) {
    ClockPtr() = std::move(clock);
    // Time scale and fixed step return to their defaults too.
    s_ = State{};
    s_.start = ClockPtr()->Now();
}

void Time::BeginFrame(double dt, bool advanceClock) {
    if (dt < 0) dt = 0;
    if (advanceClock) ClockPtr()->Advance(dt);
    s_.unscaledDelta = dt;
    // With dt 0.1 and scale 0.5, game time gains 0.05 and unscaled time 0.1.
    s_.delta = dt * s_.timeScale;
    s_.time += s_.delta;
    s_.unscaledTime += dt;
    ++s_.frameCount;
}

}  // namespace reef
