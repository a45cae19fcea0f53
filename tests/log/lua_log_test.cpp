#include "log/lua_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/debug.h"
#include "log/log.h"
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
        listener_ = Debug::AddMainThreadListener([this](const std::string& m, const std::string&,
                                                        LogType t) { heard.emplace_back(t, m); });
    }
    void TearDown() override {
        Debug::RemoveListener(listener_);
        LOG::SetFlags(false, false);
        BindingTest::TearDown();
    }
    std::vector<std::pair<LogType, std::string>> heard;

private:
    int listener_ = 0;
};

TEST_F(LuaLogTest, ArgumentsFillTheFormatAsTostringWritesThem) {
    Run(R"(
        LOG.Log("{0} + {1} = {2} {3} {4}", 1, 2.5, 3.5, true, nil)
        LOG.Warn("{1}-{0}-{1}", "a", "b")
        LOG.Error("{0}", setmetatable({}, {__tostring = function() return "custom" end}))
        LOG.Log("{0} and {missing} {5}", "x")
        LOG.Log("{keep} {0} {{0}}")
    )");
    EXPECT_THAT(heard, ElementsAre(Pair(LogType::Log, "1 + 2.5 = 3.5 true nil"),
                                   Pair(LogType::Warning, "b-a-b"), Pair(LogType::Error, "custom"),
                                   Pair(LogType::Log, "x and {missing} {5}"),
                                   Pair(LogType::Log, "{keep} {0} {{0}}")));
}

TEST_F(LuaLogTest, AssertLogsOnlyAFailedCondition) {
    Run("LOG.Assert(true, 'fine {0}', 1); LOG.Assert(nil, 'failed {0}', 2)");
    EXPECT_THAT(heard, ElementsAre(Pair(LogType::Error, "failed 2")));
}

TEST_F(LuaLogTest, ProdIsSilentAndBadArgumentsAreLuaErrors) {
    LOG::SetFlags(true, false);
    Run("LOG.Log('hidden {0}', 1); LOG.Error('hidden')");
    EXPECT_THAT(heard, IsEmpty());
    LOG::SetFlags(false, false);

    EXPECT_THAT(ErrorOf("LOG.Log()"), HasSubstr("string expected"));
    EXPECT_THAT(ErrorOf("LOG.Log('{0}', setmetatable({}, {__tostring = function() "
                        "error('no text') end}))"),
                HasSubstr("no text"));
    // The state is still usable after both.
    Run("LOG.Log('after')");
    EXPECT_THAT(heard, ElementsAre(Pair(LogType::Log, "after")));
    EXPECT_TRUE(Eval<bool>("return LOG.IsOnMainThread() == LOG.IsOnMainThread()"));
}

}  // namespace
}  // namespace reef
