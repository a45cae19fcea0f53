#include "platform/register_platform.h"

#include <memory>

#include "engine/core/component_registry.h"
#include "engine/core/routine.h"
#include "platform/ad_sdk.h"
#include "platform/analytics_sdk.h"
#include "platform/host_activity.h"
#include "platform/lua_bridge.h"
#include "platform/lua_platform.h"
#include "platform/lua_web_view.h"
#include "platform/native_bridge.h"
#include "platform/screen_capture.h"
#include "platform/sdk_answers.h"
#include "platform/social_sdk.h"
#include "platform/web_post.h"
#include "platform/web_view.h"
#include "startup/app_main.h"

namespace reef {

namespace {

// The pre-login event: posts event 1 and ends once the management post has finished,
// whatever its outcome (or once the poster is gone, which ends its post unfinished).
Routine PreLoginAnalytics() {
    // Shared with the callback, which may run after this routine's frame is gone; a captured
    // reference to a plain local would dangle then.
    auto done = std::make_shared<bool>(false);
    Ref<WebPost> poster = WebPost::Instance();
    poster->Post(1, [done] { *done = true; });
    // A named awaiter: no temporaries in the co_await expression.
    WaitUntil ended([done, poster] { return *done || !poster; });
    // With event posting switched off, Post runs the callback before it returns, so the flag is
    // already true and no wait starts.
    if (!*done) {
        co_await ended;
    }
}

}  // namespace

void RegisterPlatform() {
    using CR = ComponentRegistry;
    CR::Register<WebPost>("WebPost");
    CR::Register<NativeBridge>("NativeBridge");
    CR::Register<WebView>("WebView");
    CR::Register<EmbeddedBrowser>("EmbeddedBrowser");
    CR::Register<BrowserHelper>("BrowserHelper");
    CR::Register<CaptrueScreenShot>("CaptrueScreenShot");
    RegisterPlatformBindings();
    RegisterBridgeBindings();
    RegisterWebViewBindings();
    SdkAnswers::Install();
    StartupHooks::preLoginAnalytics = &PreLoginAnalytics;
    StartupHooks::activateApp = [] {
        if (SocialSdk::IsInitialized())
            SocialSdk::ActivateApp();
        else
            SocialSdk::Init([] { SocialSdk::ActivateApp(); }, nullptr);
    };
}

void ResetPlatform() {
    WebPost::ResetInstance();
    NativeBridge::ResetInstance();
    // Needed besides the SDK resets: an Init answer still queued would set the initialized flag
    // again on the next delivery.
    SdkAnswers::Clear();
    HostActivity::Reset();
    AdSdk::Reset();
    SocialSdk::Reset();
    AnalyticsSdk::Reset();
    WebView::ResetLoaded();
    StartupHooks::preLoginAnalytics = nullptr;
    StartupHooks::activateApp = nullptr;
}

}  // namespace reef
