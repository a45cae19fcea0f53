#pragma once
#include <memory>

namespace reef {

// Source of real time in seconds. Tests inject a ManualClock and step frames exactly.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;
    // Called by Loop::Step with each frame's real duration; only a manual clock moves.
    virtual void Advance(double) {}
    virtual void SleepUntil(double t) = 0;
    // Its time is the steady clock's (a frame may wait on it for other threads' wake-ups).
    virtual bool realTime() const { return false; }
};

class SteadyClock : public Clock {
public:
    double Now() override;
    void SleepUntil(double t) override;
    bool realTime() const override { return true; }
};

class ManualClock : public Clock {
public:
    double Now() override { return now_; }
    void Advance(double dt) override { now_ += dt; }
    void SleepUntil(double t) override {
        if (t > now_) now_ = t;
    }

private:
    double now_ = 0;
};

// Frame time as the scripts and components see it.
class Time {
public:
    static float deltaTime() { return float(s_.delta); }
    static float unscaledDeltaTime() { return float(s_.unscaledDelta); }
    static float time() { return float(s_.time); }
    static double timeAsDouble() { return s_.time; }
    static float unscaledTime() { return float(s_.unscaledTime); }
    static float timeSinceLevelLoad() { return float(s_.time - s_.levelLoadTime); }
    static double realtimeSinceStartup();
    static int frameCount() { return s_.frameCount; }

    static float timeScale() { return float(s_.timeScale); }
    static void setTimeScale(float s) { s_.timeScale = s < 0 ? 0 : s; }
    static float fixedDeltaTime() { return float(s_.fixedDelta); }
    static void setFixedDeltaTime(float s) { s_.fixedDelta = s > 0 ? s : 0.02; }
    // Longest frame the fixed-step catch-up will simulate.
    static float maximumDeltaTime() { return float(s_.maxDelta); }
    static void setMaximumDeltaTime(float s) { s_.maxDelta = s; }

    static Clock& clock();
    // Replaces the clock and restarts all counters (tests:
    // Time::Reset(std::make_shared<ManualClock>())).
    static void Reset(std::shared_ptr<Clock> clock);

private:
    friend class Loop;
    friend class World;
    static void MarkLevelLoaded() { s_.levelLoadTime = s_.time; }
    struct State {
        double delta = 0, unscaledDelta = 0, time = 0, unscaledTime = 0, levelLoadTime = 0;
        double timeScale = 1, fixedDelta = 0.02, maxDelta = 1.0 / 3.0;
        double fixedAccumulator = 0;
        double start = 0;
        int frameCount = 0;
    };
    static State s_;

public:
    // For the frame loop only.
    static void BeginFrame(double dt, bool advanceClock);
    static State& state() { return s_; }
};

}  // namespace reef
