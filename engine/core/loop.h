#pragma once
#include <functional>

namespace reef {

// The frame loop. One Step runs a frame in the usual engine order:
//   time advance, frame pumps (web results, queued main-thread work), Start of new
//   components, fixed steps, Update, routines, LateUpdate, the render pass, OnGUI,
//   end-of-frame destroys.
class Loop {
public:
    // One frame of dt real seconds (scaled by Time::timeScale for game time).
    static void Step(double dt);
    // One frame on the clock: measures the frame time, keeps Application::targetFrameRate by
    // sleeping, then steps. Used by the runner.
    static void RunFrame();

    // Work the engine runs on the main thread at the start of every frame.
    static int AddFramePump(std::function<void()> pump);
    static void RemoveFramePump(int id);

    // Work run on the main thread while RunFrame waits for the next frame to be due, each time
    // some thread calls Wake (results that should not wait for the next frame). Only with a
    // real-time clock: a manual clock never waits, so frames stay deterministic.
    static int AddIdlePump(std::function<void()> pump);
    static void RemoveIdlePump(int id);
    // Any thread: lets the waiting frame run its idle pumps now.
    static void Wake();

    // Work of the rooms above the kernel, run every frame in the order added: FixedStep after
    // each fixed step's FixedUpdate (dt: the fixed step), AfterUpdate after Update (dt: the
    // frame's scaled time). Rooms add theirs once, when their code is linked in (physics
    // stepping, tweens).
    enum class Hook { FixedStep, AfterUpdate };
    static bool AddHook(Hook when, void (*hook)(double dt));

    // The drawing pass, run every frame after LateUpdate (empty: nothing is drawn). An exception
    // from it is logged and the frame goes on.
    static void SetRenderPass(std::function<void()> pass);

    static void SetPaused(bool paused);
    static void SetFocused(bool focused);
    static bool paused();

    // Forget the frame pacing (tests, runner start).
    static void ResetPacing();
};

}  // namespace reef
