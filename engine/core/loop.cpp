/*
 * Runs frames: RunFrame measures the time since the last frame, waits if a target rate asks for
 * it, and hands the result to RunOneFrame, while Step passes in a given time and moves the clock
 * itself. Pumps, hooks and the render pass are kept here and called at fixed points between the
 * world's phases. Idle pumps run only inside the wait, when Wake has set the shared flag. That
 * flag alone is guarded by a mutex, so everything except Wake belongs on the main thread.
 */
#include "engine/core/loop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace reef {

namespace {
struct Pump {
    int id;
    std::function<void()> fn;
};
std::vector<Pump>& Pumps() {
    static std::vector<Pump> p;
    return p;
}
std::vector<Pump>& IdlePumps() {
    static std::vector<Pump> p;
    return p;
}
struct WakeSignal {
    std::mutex mu;
    std::condition_variable cv;
    bool woken = false;
};
// Never destroyed: threads that end during the process's exit may still wake.
WakeSignal& Signal() {
    static auto* s = new WakeSignal;
    return *s;
}
// Frame and idle pumps draw from the same counter, so an id is never shared between the two lists.
int g_nextPump = 1;
bool g_paused = false;
// A negative value means no frame has been timed since the start or the last ResetPacing.
double g_lastFrame = -1;
std::function<void()> g_renderPass;

std::vector<void (*)(double)>& Hooks(Loop::Hook when) {
    static std::vector<void (*)(double)> fixedStep, afterUpdate;
    return when == Loop::Hook::FixedStep ? fixedStep : afterUpdate;
}
}  // namespace

bool Loop::AddHook(Hook when, void (*hook)(double dt)) {
    auto& hooks = Hooks(when);
    // Adding the same function to the same phase again leaves a single entry, so it runs once per
    // step.
    if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
    return true;
}

int Loop::AddFramePump(std::function<void()> pump) {
    Pumps().push_back({g_nextPump, std::move(pump)});
    return g_nextPump++;
}

void Loop::RemoveFramePump(int id) {
    std::erase_if(Pumps(), [id](const Pump& p) { return p.id == id; });
}

int Loop::AddIdlePump(std::function<void()> pump) {
    IdlePumps().push_back({g_nextPump, std::move(pump)});
    return g_nextPump++;
}

void Loop::RemoveIdlePump(int id) {
    std::erase_if(IdlePumps(), [id](const Pump& p) { return p.id == id; });
}

void Loop::Wake() {
    WakeSignal& s = Signal();
    {
        std::lock_guard lock(s.mu);
        // Set under the mutex so a wake cannot slip between the waiter's test of the flag and its
        // going to sleep. Several wakes before the waiter looks merge into one round of idle
        // pumps.
        s.woken = true;
    }
    s.cv.notify_one();
}

namespace {
void RunOneFrame(double dt, bool advanceClock);

// Each in the order added; one removed meanwhile (by another pump) no longer runs.
void RunIdlePumps() {
    // Ids are collected first and looked up again each time, because a pump that adds or removes
    // entries can invalidate iterators into the list.
    std::vector<int> ids;
    for (const Pump& p : IdlePumps()) ids.push_back(p.id);
    for (int id : ids) {
        auto& pumps = IdlePumps();
        auto it =
            std::find_if(pumps.begin(), pumps.end(), [id](const Pump& p) { return p.id == id; });
        if (it == pumps.end()) continue;
        const auto fn = it->fn;  // the pump may remove itself
        fn();
    }
}

// Sleeps until the clock reaches due, running the idle pumps whenever Wake is called meanwhile.
void WaitForFrame(Clock& clock, double due) {
    if (!clock.realTime() || IdlePumps().empty()) {
        clock.SleepUntil(due);
        return;
    }
    WakeSignal& s = Signal();
    for (double left = due - clock.Now(); left > 0; left = due - clock.Now()) {
        {
            std::unique_lock lock(s.mu);
            // False means the time ran out with no wake pending, so the frame is due.
            if (!s.cv.wait_for(lock, std::chrono::duration<double>(left), [&] { return s.woken; }))
                return;
            // Cleared before the pumps run, so a Wake that arrives while they work causes another
            // round. The lock is released by then, so a pump may call Wake itself.
            s.woken = false;
        }
        RunIdlePumps();
    }
}
}  // namespace

void Loop::Step(double dt) {
    RunOneFrame(dt, true);
}

namespace {
void RunOneFrame(double dt, bool advanceClock) {
    auto& world = World::Get();
    Time::BeginFrame(dt, advanceClock);
    // Iterates over a copy, so pumps may add or remove pumps; such changes show from the next
    // frame on.
    for (auto pumps = Pumps(); auto& p : pumps) p.fn();

    world.RunStart();
    auto& s = Time::state();
    // The cap bounds the catch-up after a long frame. With an empty accumulator, a delta of 1 s, a
    // cap of 1/3 s and steps of 0.02 s, 16 steps run and about 0.013 s carries over to the next
    // frame.
    s.fixedAccumulator += std::min(s.delta, s.maxDelta);
    while (s.fixedAccumulator >= s.fixedDelta) {
        s.fixedAccumulator -= s.fixedDelta;
        world.RunFixedUpdate();
        for (auto hook : Hooks(Loop::Hook::FixedStep)) hook(s.fixedDelta);
    }
    world.RunStart();  // components added during fixed steps
    world.RunUpdate();
    for (auto hook : Hooks(Loop::Hook::AfterUpdate)) hook(Time::deltaTime());
    world.RunRoutines();
    world.RunLateUpdate();
    if (g_renderPass) {
        try {
            g_renderPass();
        } catch (const std::exception& e) {
            Debug::LogException(std::string("Render: ") + e.what());
        }
    }
    world.RunOnGUI();
    world.EndFrame();
}
}  // namespace

void Loop::RunFrame() {
    Clock& clock = Time::clock();
    double now = clock.Now();
    // The first frame counts as 1/30 s long. At a target of 60 it is already overdue and runs at
    // once; at 20 it waits another 1/60 s.
    if (g_lastFrame < 0) g_lastFrame = now - 1.0 / 30.0;
    int fps = Application::targetFrameRate();
    if (fps > 0) {
        // Counted from the last frame's start, so time spent working shortens the wait: at 50 fps,
        // a frame started at 10.000 and finished at 10.015 leaves 0.005 s.
        double due = g_lastFrame + 1.0 / fps;
        if (now < due) {
            WaitForFrame(clock, due);
            now = clock.Now();
        }
    }
    double dt = now - g_lastFrame;
    g_lastFrame = now;
    // The time was read from the clock, so advancing the clock by it again would count it twice.
    RunOneFrame(dt, false);
}

void Loop::ResetPacing() {
    g_lastFrame = -1;
}

void Loop::SetRenderPass(std::function<void()> pass) {
    g_renderPass = std::move(pass);
}

void Loop::SetPaused(bool paused) {
    if (paused == g_paused) return;
    // Stored before the broadcast, so a handler that asks paused() gets the new state.
    g_paused = paused;
    World::Get().BroadcastPause(paused);
}

void Loop::SetFocused(bool focused) {
    World::Get().BroadcastFocus(focused);
}

bool Loop::paused() {
    return g_paused;
}

}  // namespace reef
