/*
 * Drives a NativeBridge frame by frame, mostly through the Lua calls a game script would make, and
 * checks what reaches the ad, analytics, social and host SDKs and what comes back. Outcomes are
 * scripted before a call, the call is made, and frames are then stepped because many answers
 * arrive in a later frame. Results are read from SDK records, Lua globals, the recorded log and
 * the bridge calls seen on the Lua side. The web login tests add a loopback HTTP server and a
 * start scene on top of the same set-up.
 */
#include "platform/native_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/scene_manager.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "platform/ad_sdk.h"
#include "platform/analytics_sdk.h"
#include "platform/host_activity.h"
#include "platform/sdk_answers.h"
#include "platform/social_sdk.h"
#include "tests/platform/bridge_fixture.h"
#include "tests/support/http_server.h"

namespace reef::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class NativeBridgeTest : public BridgeTest {
protected:
    // The ad settings are in place before the bridge is created and before its first frame, so no
    // start-up step can run without them.
    void SetUp() override {
        BridgeTest::SetUp();
        Settings::Set(NativeBridge::kInterstitialAdUnitId, "0123456789abcdef");
        Settings::Set(NativeBridge::kRewardedAdUnitId, "fedcba9876543210");
        Settings::Set(NativeBridge::kAppLovinKey, "ad-key-not-for-logs");
        bridge = NativeBridge::Ensure();
        Frame();  // Start: the analytics check
    }
    // The times (seconds on the clock) at which interstitial loads were asked for.
    std::vector<double> LoadTimes(double seconds) {
        // Counting starts from the loads already asked for, so the result holds just those made
        // during this call. The clock moves in steps of 0.25 s, which is also the resolution of
        // the times; two loads in one frame would be recorded with the same time.
        std::vector<double> times;
        int seen = AdSdk::loadCount(AdKind::Interstitial);
        for (double t = 0; t < seconds; t += 0.25) {
            Frame(0.25);
            for (int n = AdSdk::loadCount(AdKind::Interstitial); seen < n; ++seen)
                times.push_back(Time::realtimeSinceStartup());
        }
        return times;
    }
    NativeBridge* bridge = nullptr;
};

// The analytics record is compared in full and in order, so an additional or reordered start-up
// call fails here. It is read before further bridges are added, since their own checks could write
// to the same shared record.
TEST_F(NativeBridgeTest, OneBridgeAnalyticsAndTheSocialActivation) {
    EXPECT_EQ(NativeBridge::Instance(), bridge);
    ASSERT_TRUE(WebFramesUntil([&] { return bridge->firebaseInitialized; }));
    EXPECT_EQ(bridge->dependencyStatus, "Available");
    EXPECT_THAT(
        AnalyticsSdk::record(),
        ElementsAre("collection on", "user property sign_up_method=Google", "session timeout 30"));
    EXPECT_EQ(SocialSdk::activations(), 1);
    GameObject::Create("second")->AddComponent<NativeBridge>();
    EXPECT_EQ(NativeBridge::Instance(), bridge) << "a later bridge does not replace the first";

    // The status is shared by the SDK while the result is kept per bridge. Changing it before the
    // new component gets its first frame makes that component's check fail, though the first
    // bridge has already succeeded.
    AnalyticsSdk::status = "UnavailableMissing";
    auto* other = GameObject::Create("other")->AddComponent<NativeBridge>();
    ASSERT_TRUE(WebFramesUntil([&] { return other->dependencyStatus == "UnavailableMissing"; }));
    EXPECT_FALSE(other->firebaseInitialized);
    EXPECT_THAT(
        Errors(),
        Contains(HasSubstr("Could not resolve all Firebase dependencies: UnavailableMissing")));
}

// The delay before a reload doubles with each failure in a row, from 2 s up to a ceiling of 64 s.
// Here the seven failures give 2, 4, 8, 16, 32, 64 and 64, where the last would be 128 without the
// ceiling.
TEST_F(NativeBridgeTest, FailedLoadsReloadAfterDoublingDelaysAndASuccessResetsThem) {
    // Seven failures, a success, then (after the shown ad closes) a failure and a success.
    AdSdk::QueueLoadOutcomes(AdKind::Interstitial, {204, 204, 204, 204, 204, 204, 204, 0, 204, 0});
    bridge->InitAPPLovin("player-7");
    // The seven delays add up to 190 s, so 200 s is long enough to see the eighth load, the one
    // that succeeds. That load takes the 0 from the queue and no further load follows while its ad
    // is unused, hence exactly eight times.
    std::vector<double> times = LoadTimes(200);
    ASSERT_EQ(times.size(), 8u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    const std::vector<double> expected{2, 4, 8, 16, 32, 64, 64};
    ASSERT_EQ(gaps.size(), expected.size());
    // A reload is noticed at the end of a 0.25 s step, so a gap can be off by about one step; 0.3
    // allows for that and is still far below the difference between two neighbouring delays.
    for (std::size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 0.3) << i;
    // The counter goes back to 0 when the load succeeds, which may be some frames after it was
    // asked for. Playing the ad before this would risk the answer for an ad that is not ready.
    ASSERT_TRUE(FramesUntil([&] { return bridge->retryAttempt == 0; }));
    EXPECT_EQ(AdSdk::userId(), "player-7");
    EXPECT_THAT(logged.Warnings(), Contains("Interstitial failed to load with error code: 204"));

    // Shown and closed: the next load fails once and is tried again after 2 s.
    Run("results = {}; NativeBridge.Instance:PlayAd('hall', function(r) results[#results + 1] = r "
        "end)");
    EXPECT_EQ(Eval<int>("results[1]"), 1);
    // Closing the ad asks for the next load, which takes the remaining 204 and then 0 from the
    // queue. The single gap is 2 s and not 64 s, which shows that the earlier success restarted
    // the doubling.
    times = LoadTimes(5);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1] - times[0], 2, 0.3);
    EXPECT_THAT(BridgeCalls(), ElementsAre("PlayAdCallback hall"));
    EXPECT_EQ(bridge->currentPlacement, "hall");
    // A very long run of failures stays at the ceiling too: doubling a hundred times would
    // overflow an integer delay.
    EXPECT_EQ(NativeBridge::ReloadDelay(100), 64);
}

// The Lua callback gets 2 when no ad is ready and 1 when the ad is shown. No ad has been loaded at
// first, because InitAPPLovin has not been called, so the first request is answered at once and
// nothing is shown.
TEST_F(NativeBridgeTest, PlayAdWithoutAReadyAdAnswersTwoAndRewardsComeWithTheReward) {
    Run("results = {}; NativeBridge.Instance:PlayAd('p', function(r) results[#results + 1] = r "
        "end)");
    EXPECT_EQ(Eval<int>("results[1]"), 2);
    EXPECT_THAT(AdSdk::shown(AdKind::Interstitial), IsEmpty());
    Run("NativeBridge.Instance:PlayAd('p')");  // no callback: nothing to answer

    AdSdk::SetShowOutcome(AdKind::Rewarded, AdSdk::ShowOutcome::Rewarded);
    bridge->InitAPPLovin("u");
    ASSERT_TRUE(FramesUntil([] { return AdSdk::IsReady(AdKind::Rewarded, "fedcba9876543210"); }));
    Run("NativeBridge.Instance:ShowRewardedAd('chest', function(r) results[#results + 1] = r end)");
    // The table still holds the 2 from the first request, so this answer is the second entry. It
    // is there as soon as the call returns, while the PlayAdCallback checked below is waited for
    // over frames.
    EXPECT_EQ(Eval<int>("results[2]"), 1);
    ASSERT_TRUE(FramesUntil([&] { return !BridgeCalls().empty(); }));
    EXPECT_THAT(BridgeCalls(), ElementsAre("PlayAdCallback chest"));
    EXPECT_THAT(logged.Messages(), Contains("Rewarded ad received reward"));
}

TEST_F(NativeBridgeTest, CallsOutByNameAndResultsBackByName) {
    // An answer has two parts: the value returned to the caller at once, and a list of messages,
    // each a method name and its text, delivered to the bridge later. WxLogin uses the second part
    // and GetChannel the first.
    HostActivity::SetAnswer("WxLogin",
                            {"", {{"OnLoginCallback", "{\"token\":1}"}, {"OnNoSuchMethod", "x"}}});
    HostActivity::SetAnswer("GetChannel", {"google", {}});
    Run("NativeBridge.Instance:Login('WxLogin')");
    Run("NativeBridge.Instance:Pay('GooglePay', 'order-1')");
    Run("channel = NativeBridge.Instance:NativeCallArgs1('GetChannel', 'ignored')");
    Run("NativeBridge.Instance:CopyTextToClipboard('copied')");
    Run("NativeBridge.Instance:GooglePlayInstallReferrer(function(r) referrer = r end)");
    EXPECT_EQ(Eval<std::string>("channel"), "google");
    const auto& calls = HostActivity::calls();
    // The host records calls in the order they were made, so each index below matches the order of
    // the Run lines above.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].method, "WxLogin");
    EXPECT_THAT(calls[1].args, ElementsAre("order-1"));
    EXPECT_EQ(calls[2].method, "GetChannel");
    EXPECT_THAT(calls[2].args, IsEmpty()) << "NativeCallArgs1 passes no argument";
    EXPECT_EQ(calls[3].javaClass, "com.velto.tools.ClipboardTools");
    EXPECT_THAT(calls[3].args, ElementsAre("copied"));
    EXPECT_EQ(calls[4].method, "googlePlayInstallReferrer");

    // The queued messages are handled in this frame. The unknown name is reported as an error and
    // does not keep the login message from reaching Lua.
    Frame();
    EXPECT_THAT(BridgeCalls(), ElementsAre("LoginCallback {\"token\":1}"));
    EXPECT_THAT(Errors(), Contains(HasSubstr("unknown method \"OnNoSuchMethod\"")));
    // The callback passed to GooglePlayInstallReferrer is kept until this message arrives, so the
    // Lua global is set here and not by the earlier call.
    bridge->ReceiveMessage("OnInstallReferrer", "utm_source=x");
    EXPECT_EQ(Eval<std::string>("referrer"), "utm_source=x");
    EXPECT_THAT(logged.Messages(), Contains("call WxLogin"));
    EXPECT_THAT(logged.Messages(), Contains("order GooglePayorder-1"));

    // The quit request is process-wide state. It is cleared first so that an old request cannot
    // make the check pass, and again afterwards so that later tests do not start with a quit
    // pending.
    Application::ResetQuit();
    bridge->ReceiveMessage("OnExitCallBack", "");
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetQuit();
}

TEST_F(NativeBridgeTest, IpListsAndDeviceIds) {
    // Names under .invalid are reserved and do not resolve, so this takes the failure path, where
    // the host name itself comes back as the single entry.
    const auto unresolvable = bridge->GetIpList("no-such-host.invalid");
    EXPECT_THAT(unresolvable, ElementsAre("no-such-host.invalid"));
    // rfind with position 0 matches just at the start, so a result of 0 means a loopback address.
    // An empty list also passes, as a machine may have no other address for the name.
    for (const auto& ip : bridge->GetIpList("localhost")) EXPECT_NE(ip.rfind("127.", 0), 0u) << ip;
    EXPECT_EQ(bridge->GetIMEI(2), bridge->GetDeviceId());
    EXPECT_EQ(bridge->GetMEID(), bridge->GetDeviceId());
}

// The web-login provider's open platform on loopback.
class WebLoginTest : public NativeBridgeTest {
protected:
    // The bridge already exists when these values are set, so the login has to read them at the
    // time of the call. The trailing slash is removed because the request paths begin with one,
    // and the scene is "main" because the exchange is not started elsewhere.
    void SetUp() override {
        NativeBridgeTest::SetUp();
        std::string base = server.url("/");
        base.pop_back();
        Settings::Set(NativeBridge::kWechatApi, base);
        Settings::Set(NativeBridge::kWechatAppId, "wx0123456789abcdef");
        Settings::Set(NativeBridge::kWechatAppSecret, "0123456789abcdef0123456789abcdef");
        Settings::Set(NativeBridge::kLoginTimeout, "1");
        SceneManager::SetStartSceneName("main");
    }
    void TearDown() override {
        SceneManager::Reset();
        NativeBridgeTest::TearDown();
    }
    HttpServer server;
};

// The login takes two requests: the code is exchanged for a token and an openid, and these are
// used to ask for the user's unionid. Lua then gets one object built from both answers, with
// "platform" added and the nickname left out.
TEST_F(WebLoginTest, TheExchangeDeliversTheLoginInMemberOrderAndLogsNoSecret) {
    server.Route("/sns/oauth2/access_token", [](const HttpRequest& r) {
        // Without the encoding, the "&" in "a b&c" would end the value and turn "c" into a
        // parameter of its own.
        EXPECT_THAT(r.target, HasSubstr("code=a%20b%26c"));  // the code is one query value
        return HttpResponse::Text(R"({"openid":"o-1","access_token":"tok-secret-1"})");
    });
    server.Route("/sns/userinfo", [](const HttpRequest& r) {
        EXPECT_THAT(r.target, HasSubstr("access_token=tok-secret-1&openid=o-1"));
        return HttpResponse::Text(R"({"openid":"o-1","unionid":"u-1","nickname":"n"})");
    });
    Run("NativeBridge.Instance:GetAccessToken('a b&c')");
    ASSERT_TRUE(WebFramesUntil([&] { return !BridgeCalls().empty(); }));
    // The expected text is compared as a string, so the order of the members counts as well as
    // their values.
    EXPECT_THAT(BridgeCalls(),
                ElementsAre(R"(LoginCallback {"access_token":"tok-secret-1","platform":"weixin",)"
                            R"("unionid":"u-1","openid":"o-1"})"));
    for (const auto& e : logged.entries()) {
        EXPECT_THAT(e.message, ::testing::Not(HasSubstr("tok-secret-1")));
        EXPECT_THAT(e.message, ::testing::Not(HasSubstr("0123456789abcdef0123456789abcdef")));
    }
}

TEST_F(WebLoginTest, OutsideMainBadAnswersAndSilenceEndWithoutACallback) {
    struct Case {
        const char* name;
        std::function<HttpResponse(const HttpRequest&)> token;
        const char* error;  // "" when the flow ends silently
    };
    const Case cases[] = {
        {"no token", [](const HttpRequest&) { return HttpResponse::Text(R"({"errcode":40029})"); },
         ""},
        {"not JSON", [](const HttpRequest&) { return HttpResponse::Text("<html>"); },
         "the access token answer is not a JSON object"},
        {"a number out of range",
         [](const HttpRequest&) { return HttpResponse::Text(R"({"access_token": 1e99999})"); },
         "the access token answer is not a JSON object"},
        {"never answers",
         [](const HttpRequest&) {
             // The answer takes 5 s while the login timeout is set to 1 s, so the request fails
             // before the body could arrive.
             HttpResponse r = HttpResponse::Text("{}");
             r.delay = 5;
             return r;
         },
         "the access token request failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps entries across cases; without clearing, an error from an earlier case
        // would end the wait at once.
        logged.Clear();
        server.Route("/sns/oauth2/access_token", c.token);
        const auto requests = server.requestCount();
        Run("NativeBridge.Instance:GetAccessToken('code')");
        // An empty string starts with its terminating zero, so this is true just for cases that
        // expect an error.
        if (*c.error) {
            ASSERT_TRUE(WebFramesUntil([&] { return !Errors().empty(); }));
        } else {
            // A silent end leaves no event to wait for. The test waits until the request has
            // reached the server, then steps ten more frames so that a wrong callback would have
            // time to appear.
            ASSERT_TRUE(WebFramesUntil([&] { return server.requestCount() > requests; }));
            for (int i = 0; i < 10; ++i) Frame();
        }
        EXPECT_THAT(BridgeCalls(), IsEmpty());
        if (*c.error) {
            EXPECT_THAT(Errors(), Contains(HasSubstr(c.error)));
        }
    }
    SceneManager::SetStartSceneName("hall");
    const std::size_t before = server.requestCount();
    Run("NativeBridge.Instance:GetAccessToken('code')");
    Frame();
    EXPECT_EQ(server.requestCount(), before) << "nothing is asked outside the scene \"main\"";
}

}  // namespace
}  // namespace reef::test
