#include "platform/lua_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/app_const.h"
#include "core/lua_core.h"
#include "platform/web_post.h"
#include "tests/binding/binding_fixture.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/run_frames.h"
#include "util/lua_util.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;

class LuaPlatformTest : public BindingTest {
protected:
    LuaPlatformTest() : BindingTest(test::TestClock::Manual) {}
    void SetUp() override {
        BindingTest::SetUp();
        AppConst::ResetToDefaults();
        AppConst::WebIp = "127.0.0.1";
        AppConst::WebPort = std::to_string(backend.server.port());
        Settings::Set("WebPost.port", std::to_string(backend.server.port()));
        BindCore(L());
        RegisterPlatformBindings();  // Util's analytics calls
        BindUtil(L());
        BindPlatform(L());
    }
    void TearDown() override {
        backend.Release();
        BindingTest::TearDown();
        AppConst::ResetToDefaults();
        Settings::Clear();
    }
    bool RunUntil(const std::string& condition) {
        return test::RunFramesUntil([&] { return Eval<bool>("return " + condition); });
    }
    AnalyticsServer backend;
};

TEST_F(LuaPlatformTest, PostFormFromScripts) {
    // Numbers and booleans are stored as text, so 3 becomes "3" and true becomes "True". A nested
    // form is stored as its own text, with its quotes escaped. The doubled backslashes are for
    // Lua, which reads each pair as one.
    ExpectFacts(
        "local f = PostForm.New(); f:Add('a', 'x'); f:Add('b', 'y')\n"
        "local g = PostForm.New(); g:Add('n', 3); g:Add('r', 1.5); g:Add('t', true)\n"
        "g:Add('q', 'say \"hi\"'); local h = PostForm.New(); h:Add('in', f)\n"
        "local e = PostForm.New(); e:Add('a', 'x'); e:Clean()",
        {R"(f:ToString() == '{"a":"x","b":"y"}')",
         R"(g:ToString() == '{"n":"3","r":"1.5","t":"True","q":"say \\"hi\\""}')",
         R"(h:ToString() == '{"in":"{\\"a\\":\\"x\\",\\"b\\":\\"y\\"}"}')",
         "e:ToString() == '{}'"});
    // A table is not a value a form takes; the error has to name the key.
    EXPECT_THAT(ErrorOf("PostForm.New():Add('k', {})"), HasSubstr("k"));
}

TEST_F(LuaPlatformTest, GameDotsFromScripts) {
    Run("done = 0; Util.GameDotWithCB(1, function() done = done + 1 end)");
    ASSERT_TRUE(RunUntil("done == 1"));
    Run("Util.GameDot(1)");
    // The count for a type starts at 1 and grows by one per accepted post, so two posts bring it
    // to 3.
    ASSERT_TRUE(RunUntil("WebPost.Instance.countdic[1] == 3"));
    EXPECT_EQ(backend.Count("/management/TslogServlet"), 2u);

    Run("op = Util.CorGameDot(5)");
    ASSERT_TRUE(RunUntil("op.isDone"));
    EXPECT_EQ(backend.Count("/game_manager/TslogServlet"), 1u);

    // Disabled: the callback runs inside the call and nothing is sent.
    Run("AppConst.isGameDotEnable = false; ran = false\n"
        "WebPost.Instance:Post(2, function() ran = true end)");
    // No frame has run since the call, so the callback can only have run inside it.
    EXPECT_TRUE(Eval<bool>("return ran"));
    Run("ran = false; Util.GameDotWithCB(2, function() ran = true end)");
    EXPECT_TRUE(Eval<bool>("return ran"));
    // Neither call has a callback to wait for. The CorPost round trip below runs frames in which a
    // wrongly sent post could arrive, and the management count still has to be 2 afterwards.
    Run("WebPost.Instance:NewPost(2); Util.GameDot(2)");
    Run("op = WebPost.Instance:CorPost(6)");
    ASSERT_TRUE(RunUntil("op.isDone"));
    EXPECT_EQ(backend.Count("/management/TslogServlet"), 2u);
    // CorPost is sent even while the flag is off, so this count goes from 1 to 2.
    EXPECT_EQ(backend.Count("/game_manager/TslogServlet"), 2u);

    // A callback's error is logged, never raised into the poster.
    Run("AppConst.isGameDotEnable = true\n"
        "Util.GameDotWithCB(3, function() error('boom') end)");
    // The callback only raises, so the growing count is the sign that the post was accepted.
    ASSERT_TRUE(RunUntil("WebPost.Instance.countdic[3] == 2"));
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors().at(0), HasSubstr("boom"));

    // Assigning a table replaces the whole dictionary: key 1, which held 3, is gone afterwards.
    // The function wrapper turns the assignment into an expression, which is what a fact must be.
    ExpectFacts({"WebPost.serverURL == 'http://127.0.0.1:" + std::to_string(backend.server.port()) +
                     "/game_manager/TslogServlet'",
                 "(function() WebPost.Instance.countdic = {[8] = 4}; "
                 "return WebPost.Instance.countdic[8] == 4 and WebPost.Instance.countdic[1] == nil "
                 "end)()"});
}

}  // namespace
}  // namespace reef::test
