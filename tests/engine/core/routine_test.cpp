/*
 * Drives coroutines frame by frame and checks when they resume. A test starts routines on a Host
 * component, calls Loop::Step with a chosen frame length, then compares log lines stamped with
 * Time::frameCount(), or plain counters. The routines take their log, counters and flags by
 * reference, so those objects must outlive the routines' last step. StartCoroutine runs a body up
 * to its first wait before it returns, so frame 0 already shows in the results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

struct Host : Component {
    std::string TypeName() const override { return "Host"; }
};

struct FakeOp : AsyncOperation {
    bool done = false;
    bool isDone() const override { return done; }
};

class RoutineTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = GameObject::Create("host")->AddComponent<Host>();
    }
    void TearDown() override { EngineTest::TearDown(); }
    Host* host = nullptr;
    std::vector<std::string> log;
};

Routine Waits(std::vector<std::string>& log) {
    log.push_back("start@" + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    log.push_back("frame@" + std::to_string(Time::frameCount()));
    // Counts game time: 0.0625 s has passed at frame 1, so the wait ends at 0.5625 s, which is
    // frame 9.
    co_await WaitForSeconds(0.5);
    log.push_back("scaled@" + std::to_string(Time::frameCount()));
    // Counts unscaled time: 1.125 s at frame 9 plus 0.3 is 1.425 s; frame 11 is at 1.375 s and
    // frame 12 at 1.5 s.
    co_await WaitForSecondsRealtime(0.3);
    log.push_back("real@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, WaitsUnderTheInjectableClock) {
    host->StartCoroutine(Waits(log));
    EXPECT_EQ(log, (std::vector<std::string>{"start@0"}));  // first step runs at once
    Time::setTimeScale(0.5f);
    // Frames of 0.125 real s advance game time by 0.0625: the 0.5 s wait set at frame 1 ends
    // at frame 9, and the 0.3 real-second wait set then ends at frame 12.
    for (int i = 0; i < 15; ++i) Loop::Step(0.125);
    EXPECT_EQ(log, (std::vector<std::string>{"start@0", "frame@1", "scaled@9", "real@12"}));
}

Routine Child(std::vector<std::string>& log, int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    log.push_back("child done@" + std::to_string(Time::frameCount()));
}

Routine Parent(std::vector<std::string>& log) {
    // The child's end at frame 2 resumes the parent within that same frame, so both lines carry 2.
    co_await Child(log, 2);
    log.push_back("parent@" + std::to_string(Time::frameCount()));
    co_await Child(log, 0);  // finishes in its first step: no frame lost
    log.push_back("parent again@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, NestedRoutineIsWaitedFor) {
    host->StartCoroutine(Parent(log));
    for (int i = 0; i < 4; ++i) Loop::Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"child done@2", "parent@2", "child done@2",
                                             "parent again@2"}));
}

Routine Thrower() {
    co_await NextFrame{};
    throw Error("bad step");
}

Routine Catcher(std::vector<std::string>& log) {
    try {
        // The child's exception is rethrown out of this co_await, so an ordinary catch works
        // across frames.
        co_await Thrower();
    } catch (const Error& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

TEST_F(RoutineTest, ExceptionsReachTheWaitingParentOrTheLog) {
    test::LogRecorder logged;
    host->StartCoroutine(Catcher(log));
    // No routine waits for this one, so its error goes to the log, headed by the host's
    // TypeName().
    host->StartCoroutine(Thrower());
    Loop::Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"caught bad step"}));
    EXPECT_EQ(logged.Of(LogType::Exception), (std::vector<std::string>{"Host routine: bad step"}));
}

Routine Until(std::vector<std::string>& log, FakeOp& op, const bool& flag) {
    co_await WaitUntil([&flag] { return flag; });
    log.push_back("flag@" + std::to_string(Time::frameCount()));
    // The operation lives on the test's stack, so the shared_ptr gets a deleter that does nothing.
    co_await std::shared_ptr<FakeOp>(&op, [](FakeOp*) {});
    log.push_back("op@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, WaitUntilAndAsyncOperations) {
    FakeOp op;
    bool flag = false;
    host->StartCoroutine(Until(log, op, flag));
    Loop::Step(0.02);
    // Set between steps 1 and 2, so the wait sees it at frame 2; op.done is set after step 3 and
    // seen at frame 4.
    flag = true;
    Loop::Step(0.02);
    Loop::Step(0.02);
    op.done = true;
    Loop::Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"flag@2", "op@4"}));
}

Routine Counter(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, RoutinesStopWithTheirComponent) {
    // A counter rises once on starting and once per step it lives through: a gets 1 + 1 before its
    // stop, b 1 + 3, c 1 + 2.
    int a = 0, b = 0, c = 0;
    auto ida = host->StartCoroutine(Counter(a));
    host->StartCoroutine(Counter(b));
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    other->StartCoroutine(Counter(c));
    Loop::Step(0.02);
    host->StopCoroutine(ida);
    Loop::Step(0.02);
    other->gameObject()->SetActive(false);  // deactivation stops routines
    GameObject::Destroy(host->gameObject());
    Loop::Step(0.02);
    Loop::Step(0.02);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);  // destroyed at the end of frame 3, after its step
    EXPECT_EQ(c, 3);
    // A refused start returns 0, and c staying at 3 shows that not even the first step of the body
    // ran.
    EXPECT_EQ(other->StartCoroutine(Counter(c)), 0u);  // inactive object: refused
    EXPECT_EQ(c, 3);
}

}  // namespace
}  // namespace reef
