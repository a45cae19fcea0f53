/*
 * Drives one engine frame through a fixed sequence of world, physics, tween and render calls. Step
 * runs it with a caller-supplied dt, while RunFrame measures dt from the clock, sleeping first if
 * the frame rate target calls for it. Pumps, the render pass, the pause flag and the last frame
 * time are file-level state shared by the static methods.
 */
#include "engine/loop.h"

#include <algorithm>
#include <vector>
#include <string>

#include "engine/application.h"
#include "engine/debug.h"
#include "engine/physics2d.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/world.h"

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
int g_nextPump = 1;
bool g_paused = false;
// Clock time of the previous RunFrame; a negative value means there is none yet.
double g_lastFrame = -1;
std::function<void()> g_renderPass;
}  // namespace

int Loop::AddFramePump(std::function<void()> pump) {
    Pumps().push_back({g_nextPump, std::move(pump)});
    return g_nextPump++;
}

void Loop::RemoveFramePump(int id) {
    std::erase_if(Pumps(), [id](const Pump& p) { return p.id == id; });
}

namespace {
void RunOneFrame(double dt, bool advanceClock);
}

void Loop::Step(double dt) {
    RunOneFrame(dt, true);
}

namespace {
void RunOneFrame(double dt, bool advanceClock) {
    auto& world = World::Get();
    Time::BeginFrame(dt, advanceClock);
    // Iterates over a copy, so a pump may add or remove pumps while running. Such changes take
    // effect next frame: a pump removed by an earlier one still runs in this pass.
    for (auto pumps = Pumps(); auto& p : pumps) p.fn();

    world.RunStart();
    auto& s = Time::state();
    // Capping the delta limits how many catch-up steps one long frame can cause. With fixedDelta
    // 0.02, an empty accumulator and a delta of 0.05, two steps run and about 0.01 carries over.
    s.fixedAccumulator += std::min(s.delta, s.maxDelta);
    while (s.fixedAccumulator >= s.fixedDelta) {
        s.fixedAccumulator -= s.fixedDelta;
        world.RunFixedUpdate();
        if (Physics2D::autoSimulation) Physics2D::Simulate(float(s.fixedDelta));
    }
    world.RunStart();  // components added during fixed steps
    world.RunUpdate();
    Tweens::Update(Time::deltaTime());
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
    // With no previous frame, pretend one happened 1/30 s ago, so the first dt is not the clock's
    // whole reading.
    if (g_lastFrame < 0) g_lastFrame = now - 1.0 / 30.0;
    int fps = Application::targetFrameRate();
    if (fps > 0) {
        double due = g_lastFrame + 1.0 / fps;
        if (now < due) {
            clock.SleepUntil(due);
            now = clock.Now();
        }
    }
    double dt = now - g_lastFrame;
    g_lastFrame = now;
    RunOneFrame(dt, false);
}

void Loop::ResetPacing() {
    g_lastFrame = -1;
}

void Loop::SetRenderPass(std::function<void()> pass) {
    g_renderPass = std::move(pass);
}

void Loop::SetPaused(bool paused) {
    // Only a real change is broadcast; repeating the current state does nothing.
    if (paused == g_paused) return;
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
