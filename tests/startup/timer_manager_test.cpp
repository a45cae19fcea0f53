/*
 * Checks how TimerManager keeps its list of entries and when it runs them. The targets append
 * their names to one shared list, so a test can compare both which entries ran and in what order.
 * The first three tests call Run() directly to look at single passes; the last one steps the frame
 * loop to check the schedule.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "startup/timer_manager.h"
#include "tests/startup/startup_fixture.h"

namespace reef::test {
namespace {

// Global because the targets are owned by their entries, not by the fixture; SetUp clears it so
// that no names carry over between tests.
std::vector<std::string> g_runs;

class NamedTarget : public ITimerTarget {
public:
    explicit NamedTarget(std::string n, std::function<void()> then = {})
        : name(std::move(n)), then(std::move(then)) {}
    void TimerUpdate() override {
        // The name is recorded before the callback runs, so a target that throws still shows up in
        // the list.
        g_runs.push_back(name);
        if (then) then();
    }
    std::string name;
    std::function<void()> then;
};

// A target whose lifetime belongs to its game object, used to see what a pass does once that
// object is destroyed.
class ComponentTarget : public Component, public ITimerTarget {
public:
    std::string TypeName() const override { return "ComponentTarget"; }
    void TimerUpdate() override { g_runs.push_back("component"); }
};

class TimerManagerTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        g_runs.clear();
        timer = GameObject::Create("GameManager")->AddComponent<TimerManager>();
    }
    // Adds an entry and returns a shared pointer to it, so a test can still read its tick and
    // flags after the manager has dropped it.
    std::shared_ptr<TimerInfo> Entry(const std::string& name, std::function<void()> then = {}) {
        auto info = std::make_shared<TimerInfo>(name, std::make_shared<NamedTarget>(name, then));
        timer->AddTimerEvent(info);
        return info;
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        for (auto& o : timer->objects) out.push_back(o->className);
        return out;
    }
    TimerManager* timer = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(TimerManagerTest, DeletedEntriesSkipTheNextPassAndLeaveAtItsEnd) {
    std::shared_ptr<TimerInfo> c;
    std::shared_ptr<TimerInfo> late;
    // `c` is captured by reference: it is still null here but is set before the first pass runs.
    auto a = Entry("a", [&] {
        timer->RemoveTimerEvent(c);       // a later entry deleted during the pass is not run
        if (!late) late = Entry("late");  // an entry added during the pass waits for the next
    });
    auto b = Entry("b");
    c = Entry("c");
    timer->AddTimerEvent(b);  // already listed
    timer->RemoveTimerEvent(b);

    timer->Run();
    EXPECT_EQ(g_runs, (Names{"a"}));
    // `b` was deleted before the pass and `c` during it; both are gone at its end, while "late" is
    // listed without having run.
    EXPECT_EQ(Listed(), (Names{"a", "late"}));
    EXPECT_EQ(a->tick, 1);
    EXPECT_EQ(b->tick, 0);

    g_runs.clear();
    // In this pass "a" removes `c` again, which is no longer listed, and adds nothing because
    // `late` is already set.
    timer->Run();
    EXPECT_EQ(g_runs, (Names{"a", "late"}));
    EXPECT_EQ(late->tick, 1);
}

TEST_F(TimerManagerTest, StopAndResume) {
    auto a = Entry("a");
    auto b = Entry("b");
    timer->StopTimerEvent(a);
    timer->RemoveTimerEvent(b);
    timer->ResumeTimerEvent(a);  // clears delete only: a stays stopped
    timer->ResumeTimerEvent(b);  // b is kept and runs
    timer->Run();
    EXPECT_EQ(g_runs, (Names{"b"}));
    EXPECT_EQ(Listed(), (Names{"a", "b"}));
    EXPECT_TRUE(a->stop);

    // Entries that are not listed are left alone.
    auto stranger = std::make_shared<TimerInfo>("x", std::make_shared<NamedTarget>("x"));
    timer->RemoveTimerEvent(stranger);
    timer->StopTimerEvent(stranger);
    EXPECT_FALSE(stranger->deleted);
    EXPECT_FALSE(stranger->stop);
}

TEST_F(TimerManagerTest, DestroyedOrThrowingTargetsDoNotStopThePass) {
    auto* comp = GameObject::Create("target")->AddComponent<ComponentTarget>();
    auto dead = std::make_shared<TimerInfo>("dead", comp);
    timer->AddTimerEvent(dead);
    auto thrower = Entry("thrower", [] { throw std::runtime_error("boom"); });
    auto after = Entry("after");
    timer->RemoveTimerEvent(after);
    auto last = Entry("last");

    timer->Run();
    EXPECT_EQ(g_runs, (Names{"component", "thrower", "last"}));
    EXPECT_EQ(Listed(), (Names{"dead", "thrower", "last"}));
    // The tick counts completed updates only, so the one that threw leaves it at 0.
    EXPECT_EQ(thrower->tick, 0);
    EXPECT_EQ(Errors(), (Names{"TimerManager: thrower.TimerUpdate failed: boom"}));

    // The entry outlives its target: the next pass skips it without an error and its tick stays at
    // 1.
    GameObject::DestroyImmediate(comp->gameObject());
    g_runs.clear();
    timer->Run();
    EXPECT_EQ(g_runs, (Names{"thrower", "last"}));
    EXPECT_EQ(dead->tick, 1);
}

TEST_F(TimerManagerTest, RunsOncePerSecondOfRealTime) {
    Time::setTimeScale(0);  // real time: the game clock standing still changes nothing
    Entry("a");
    std::vector<int> frames;
    // Steps one frame and notes its number if the entry ran; a frame is noted once however many
    // names it added.
    auto step = [&](double dt) {
        std::size_t before = g_runs.size();
        Loop::Step(dt);
        if (g_runs.size() > before) frames.push_back(Time::frameCount());
    };
    // Thirty frames of 1/30 s make one second, so runs fall 30 frames apart. The last is at 61/30
    // s, about 2.03 s, which puts the next one at about 3.03 s.
    for (int i = 0; i < 61; ++i) step(1.0 / 30);
    EXPECT_EQ(timer->interval, 1.0f);
    EXPECT_EQ(frames, (std::vector<int>{1, 31, 61}));  // from the start frame on, no initial delay

    // A long frame runs once; the schedule keeps its grid (next run at 6 s + 1/30).
    frames.clear();
    // Passes the due times near 3.03, 4.03 and 5.03 s in one frame (62). The next is near 6.03 s,
    // so frame 63 runs nothing and frame 64 does.
    step(3.5);  // 5.53 s
    step(0.4);  // 5.93 s
    step(0.1);  // 6.03 s
    EXPECT_EQ(frames, (std::vector<int>{62, 64}));

    timer->StopTimer();
    frames.clear();
    // Four seconds, frames 65 to 104, pass without a run.
    for (int i = 0; i < 40; ++i) step(0.1);
    EXPECT_TRUE(frames.empty());

    // An interval of 0 is refused: the timer stays stopped and one error is logged.
    timer->StartTimer(0);
    EXPECT_FALSE(timer->timerRunning());
    EXPECT_EQ(Errors().size(), 1u);
    timer->StartTimer(0.5f);  // after frame 104: due at once, then every 0.5 s from here
    for (int i = 0; i < 10; ++i) step(0.1);
    // The half-second grid counts from the StartTimer call after frame 104, so the later runs come
    // 5 and 10 steps after it, not after the first run in 105.
    EXPECT_EQ(frames, (std::vector<int>{105, 109, 114}));
}

}  // namespace
}  // namespace reef::test
