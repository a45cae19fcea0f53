/*
 * Runs short Lua scripts against the log bindings and compares the text and type of what the
 * engine log received. The fixture binds the log functions into the test's Lua state and clears
 * the two flags before and after, because they are static and outlive that state. Arguments have
 * to keep their Lua type on the way, so that format parts act on numbers and leave strings alone.
 * The overlays need one more step, RegisterLog, before a script can add their components.
 */
#include "log/lua_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "log/assert_dialog.h"
#include "log/debug_tools.h"
#include "log/gm_easter_egg.h"
#include "log/log.h"
#include "log/register_log.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

class LuaLogTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        LOG::SetFlags(false, false);
        BindLog(L());
    }
    void TearDown() override {
        LOG::SetFlags(false, false);
        BindingTest::TearDown();
    }
};

TEST_F(LuaLogTest, ArgumentsFillTheFormatAsTheHostWritesThem) {
    Run(R"(
        LOG.Log("{0} + {1} = {2} {3} [{4}]", 1, 2.5, 3.5, true, nil)
        LOG.Warn("{1}-{0}-{1}", "a", "b")
        LOG.Error("{0}", setmetatable({}, {__tostring = function() return "custom" end}))
        LOG.Log("{0} and {missing} {5}", "x")
        LOG.Log("{keep} {0} {{0}}")
    )");
    // A nil is an argument with empty text, so {4} vanishes, while {5} has no argument and stays.
    // A call without arguments is not formatted at all, which is why even the doubled braces
    // survive in the last message.
    EXPECT_THAT(
        logged.TypedMessages(),
        ElementsAre(Pair(LogType::Log, "1 + 2.5 = 3.5 True []"), Pair(LogType::Warning, "b-a-b"),
                    Pair(LogType::Error, "custom"), Pair(LogType::Log, "x and {missing} {5}"),
                    Pair(LogType::Log, "{keep} {0} {{0}}")));
}

TEST_F(LuaLogTest, NumbersKeepTheirTypeForFormatParts) {
    Run(R"(
        LOG.Log("{0:F2} {1:N0} {2:D3} [{3,6}] [{4,-6}] {5:X} {6:P1}", 1.5, 1234567, 7, "ab",
                false, -1, 0.125)
        LOG.Warn("{0} {1} {2} {3} {4} {5}", 3.0, 2^53, 1e20, 0.1, -0.0, 1/0)
        LOG.Error("{0:D3} {1:F2} {2:D2}", "5", "1.5", 2.5)
        LOG.Assert(false, "{0:F1}|{1,4}", 2.25, nil)
    )");
    // 2^53 is expected in full, although FormatNumber switches to an exponent from 1E+15 on, so
    // whole Lua numbers have to arrive as integers. 1e20 is beyond 64 bits and keeps its exponent.
    EXPECT_THAT(
        logged.TypedMessages(),
        ElementsAre(Pair(LogType::Log, "1.50 1,234,567 007 [    ab] [False ] FFFFFFFF 12.5 %"),
                    Pair(LogType::Warning, "3 9007199254740992 1E+20 0.1 0 Infinity"),
                    // Texts ignore the format part; so does a fraction for "D".
                    Pair(LogType::Error, "5 1.5 2.5"), Pair(LogType::Error, "2.3|    ")));
}

TEST_F(LuaLogTest, AssertLogsOnlyAFailedCondition) {
    // A nil condition counts as failed, as in Lua itself.
    Run("LOG.Assert(true, 'fine {0}', 1); LOG.Assert(nil, 'failed {0}', 2)");
    EXPECT_THAT(logged.TypedMessages(), ElementsAre(Pair(LogType::Error, "failed 2")));
}

TEST_F(LuaLogTest, ProdIsSilentAndBadArgumentsAreLuaErrors) {
    LOG::SetFlags(true, false);
    Run("LOG.Log('hidden {0}', 1); LOG.Error('hidden')");
    EXPECT_THAT(logged.TypedMessages(), IsEmpty());
    LOG::SetFlags(false, false);

    EXPECT_THAT(ErrorOf("LOG.Log()"), HasSubstr("string expected"));
    // An error raised inside __tostring comes out as the Lua error of the log call, with its own
    // text.
    EXPECT_THAT(ErrorOf("LOG.Log('{0}', setmetatable({}, {__tostring = function() "
                        "error('no text') end}))"),
                HasSubstr("no text"));
    // The state is still usable after both.
    Run("LOG.Log('after')");
    EXPECT_THAT(logged.TypedMessages(), ElementsAre(Pair(LogType::Log, "after")));
    EXPECT_TRUE(Eval<bool>("return LOG.IsOnMainThread() == LOG.IsOnMainThread()"));
}

TEST_F(LuaLogTest, ScriptsReachTheDiagnosticsOverlays) {
    RegisterLog();  // the components
    Run(R"(
        AssertDialog.AssertMessageBox("from a script")
        AssertDialog.AssertMessageBox("from a script")
        DebugTools.isShowTools = true
        local go = GameObject.New("tools")
        tools = go:AddComponent(DebugTools)
        egg = go:AddComponent(GMEasterEgg)
    )");
    // The same text sent twice is held once.
    EXPECT_THAT(AssertDialog::m_txtArray, ElementsAre("from a script"));
    EXPECT_TRUE(DebugTools::isShowTools);
    // Set from C++ and read from Lua, which shows that both sides use the same static.
    DebugTools::m_fps = 42;
    EXPECT_EQ(Eval<int>("return DebugTools.GetFps()"), 42);
    EXPECT_TRUE(Eval<bool>("return tools ~= nil and egg ~= nil and egg.GM == nil"));
    // The texts, the switch and the fps value live in statics, not in the Lua state that the
    // fixture tears down.
    ResetLog();
}

}  // namespace
}  // namespace reef
