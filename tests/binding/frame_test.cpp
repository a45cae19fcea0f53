/*
 * Drives Lua code through hand-made frames and checks when the global hooks run and when waiting
 * coroutines resume. A test loads a script with Run, advances time with Frame, then compares the
 * text the script gathered in its global log table. Script errors raised during a frame do not
 * reach the C++ caller; they are collected and read back through Errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

class FrameTest : public test::BindingTest {
protected:
    // One driven frame: fixed step, Update, LateUpdate (the engine's order).
    void Frame(double dt = 0.1) {
        state->OnFixedStep(0.02);
        state->OnFrame(dt, dt * 2);
        state->OnLateFrame();
    }
    // Needs a global log table of strings, so a test must run its script before calling this.
    std::string Log() { return Eval<std::string>("return table.concat(log, ' ')"); }
};

TEST_F(FrameTest, HooksCallTheGlobalFunctionsWhenDefined) {
    Frame();  // nothing defined: nothing happens
    Run(R"(
        log = {}
        function Update(dt, unscaled) log[#log + 1] = 'U' .. dt .. '/' .. unscaled end
        function LateUpdate() log[#log + 1] = 'L' end
        function FixedUpdate(step) log[#log + 1] = 'F' .. step end
    )");
    // Unscaled time is twice dt, so 0.5 gives the hook 0.5 and 1.
    Frame(0.5);
    EXPECT_EQ(Log(), "F0.02 U0.5/1 L");
    Run("function Update() error('bad frame') end");
    Frame();
    // The failing Update adds no U entry, yet LateUpdate of the same frame still runs and adds its
    // L.
    EXPECT_EQ(Log(), "F0.02 U0.5/1 L F0.02 L");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("bad frame"));
    EXPECT_THAT(errors[0], HasSubstr("stack traceback"));
}

TEST_F(FrameTest, CoroutineWaitsResumeAtTheirPoint) {
    Run(R"(
        log = {}
        local function mark(s) log[#log + 1] = s .. '@' .. frame end
        frame = 0
        function Update() frame = frame + 1 end
        coroutine.start(function()
            mark('start')
            coroutine.step()
            mark('step')
            coroutine.wait(0.25)
            mark('waited')
            coroutine.waitforendofframe()
            mark('end')
            coroutine.waitforfixedupdate()
            mark('fixed')
            coroutine.step(2)
            mark('step2')
        end)
    )");
    // With 0.1 per frame, wait(0.25) begins in frame 1 and ends in frame 4, after 0.3. The end of
    // frame 4 follows at once, and step(2) counts frames 5 and 6.
    for (int i = 0; i < 8; ++i) Frame(0.1);
    // The fixed step of a frame runs before its Update, so it still sees the previous frame.
    EXPECT_EQ(Log(), "start@0 step@1 waited@4 end@4 fixed@4 step2@6");
}

TEST_F(FrameTest, AWaitStartedInAFrameNeverEndsInIt) {
    Run(R"(
        log = {}
        function Update()
            if not started then
                started = true
                coroutine.start(function()
                    coroutine.step()
                    log[#log + 1] = 'stepped'
                    coroutine.wait(0)
                    log[#log + 1] = 'waited'
                end)
            end
        end
    )");
    Frame();
    EXPECT_EQ(Log(), "");
    Frame();
    EXPECT_EQ(Log(), "stepped");
    // Even wait(0) costs a frame: it begins in the second frame and resumes in the third.
    Frame();
    EXPECT_EQ(Log(), "stepped waited");
}

TEST_F(FrameTest, StoppedAndFailingCoroutines) {
    Run(R"(
        log = {}
        local co = coroutine.start(function() coroutine.step() log[#log + 1] = 'never' end)
        coroutine.stop(co)
        coroutine.start(function() coroutine.step() error('inside the routine') end)
    )");
    Frame();
    // The second frame shows that a failed coroutine is not resumed again, as the error count
    // stays at one.
    Frame();
    EXPECT_EQ(Log(), "");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("inside the routine"));
    EXPECT_THAT(errors[0], HasSubstr("stack traceback"));
    EXPECT_THAT(ErrorOf("coroutine.wait(1)"), HasSubstr("must be called inside a coroutine"));
}

}  // namespace
}  // namespace reef
