/*
 * Calls FacebookUtil from Lua against a scripted social SDK and checks which callback runs and
 * with what values. Each outcome is set before the call, and frames are stepped until a Lua global
 * shows that the answer has come. The SDK's own records show what was asked of it, and pcall is
 * used where a bad argument must raise a Lua error.
 */
#include "platform/facebook_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/social_sdk.h"
#include "tests/platform/bridge_fixture.h"

namespace reef::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using SocialTest = BridgeTest;

TEST_F(SocialTest, LoginWithAndWithoutASuccessCallback) {
    SocialSdk::SetLogin({true, false, "", "{\"granted\":true}"}, "fb-token");
    // With nil in place of the success callback the login itself still completes, but the app
    // event is not sent; the second login passes a callback and does send it.
    Run("FacebookUtil.FBLogin(nil, function() failed = true end)");
    ASSERT_TRUE(FramesUntil([] { return SocialSdk::IsLoggedIn(); }));
    Frame();
    EXPECT_THAT(logged.Messages(), Contains("FBLoginSucceed"));
    EXPECT_THAT(SocialSdk::appEvents(), IsEmpty()) << "no success callback: no app event";
    EXPECT_THAT(SocialSdk::permissionsAsked(),
                ElementsAre("gaming_profile", "email", "gaming_user_picture"));

    Run("FacebookUtil.FBLogin(function(t) token = t end)");
    ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("token ~= nil"); }));
    EXPECT_EQ(Eval<std::string>("token"), "fb-token");
    EXPECT_THAT(SocialSdk::appEvents(), ElementsAre("fb_mobile_purchase"));

    // Logs out first so that the cancelled login does not start from the session left by the
    // successful ones.
    FacebookUtil::FBLogout();
    SocialSdk::SetLogin({false, true, "user cancelled", "{\"cancelled\":true}"}, "");
    Run("FacebookUtil.FBLogin(function() ok = true end, function(c, e) cancel, err = c, e end)");
    ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("cancel ~= nil"); }));
    EXPECT_TRUE(Eval<bool>("cancel == true and err == 'user cancelled' and ok == nil"));
}

TEST_F(SocialTest, SharesGraphQueriesAndInvites) {
    struct Case {
        SocialSdk::ShareResult result;
        const char* expect;  // a Lua fact
    };
    // Cancelling or an error text leads to the failure callback, anything else to success, even
    // with an empty post id. The failure text joins the cancel flag, a space and the error, so a
    // cancel without an error reads "true " with a trailing space.
    const Case cases[] = {
        {{true, "", ""}, "fail == 'true '"},
        {{false, "no network", ""}, "fail == 'false no network'"},
        {{false, "", "post-9"}, "post == 'post-9'"},
        {{false, "", ""}, "post == ''"},
    };
    for (const Case& c : cases) {
        SocialSdk::SetShare(c.result);
        // Both globals are cleared because the wait below ends when either is set; a value from
        // the previous case would end it at once.
        Run("post, fail = nil, nil\n"
            "FacebookUtil.FBShareLink('https://game.example/s', 't', 'd', "
            "'https://game.example/p.png',"
            " function(id) post = id end, function(c, e) fail = tostring(c) .. ' ' .. e end)");
        ASSERT_TRUE(FramesUntil([&] { return Eval<bool>("post ~= nil or fail ~= nil"); }));
        EXPECT_TRUE(Eval<bool>(c.expect)) << c.expect;
    }
    // pcall returns false as its first value when the call raises an error, which is how a
    // malformed link is refused.
    EXPECT_THAT(manager->lua
                    ->DoString("return pcall(FacebookUtil.FBShareLink, 'not a link', 't', "
                               "'d', 'https://p', nil, nil)")[0]
                    .AsBool(),
                false);

    Run("FacebookUtil.GetMyInfo(function() info = true end)");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Eval<bool>("info == nil")) << "not logged in: no answer";
    EXPECT_THAT(SocialSdk::graphQueries(), IsEmpty());

    SocialSdk::SetAppLink(
        {"{\"url\":\"https://app.link/x\"}", "ref-1", "https://t", "https://app.link/x"});
    // The link is fetched and stored first because the invite below passes an empty one and falls
    // back to the stored link.
    Run("FacebookUtil.FBGetAPPLinkUrl()");
    ASSERT_TRUE(FramesUntil([] { return !FacebookUtil::appLinkUrl.empty(); }));
    logged.Clear();
    Run("FacebookUtil.FBInvite('', 'https://img.example/i.png', function() invited = true end)");
    EXPECT_THAT(logged.Messages(), Contains("assignedLink: https://app.link/x"));
    // The invite does not run its success callback, so the log line above is the evidence of which
    // link was used.
    EXPECT_TRUE(Eval<bool>("invited == nil"));
    EXPECT_FALSE(
        manager->lua->DoString("return pcall(FacebookUtil.FBInvite, 'x y', 'https://i')")[0]
            .AsBool());
    EXPECT_THAT(logged.Messages(), Not(Contains(HasSubstr("fb-token"))));
}

}  // namespace
}  // namespace reef::test
