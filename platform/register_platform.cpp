#include "platform/register_platform.h"

#include <memory>

#include "engine/core/component_registry.h"
#include "engine/core/routine.h"
#include "platform/lua_platform.h"
#include "platform/web_post.h"
#include "startup/app_main.h"

namespace reef {

namespace {

// The pre-login event: posts event 1 and ends once the management post has finished,
// whatever its outcome (or once the poster is gone, which ends its post unfinished).
Routine PreLoginAnalytics() {
    auto done = std::make_shared<bool>(false);
    Ref<WebPost> poster = WebPost::Instance();
    poster->Post(1, [done] { *done = true; });
    // A named awaiter: no temporaries in the co_await expression.
    WaitUntil ended([done, poster] { return *done || !poster; });
    if (!*done) {
        co_await ended;
    }
}

}  // namespace

void RegisterPlatform() {
    ComponentRegistry::Register<WebPost>("WebPost");
    RegisterPlatformBindings();
    StartupHooks::preLoginAnalytics = &PreLoginAnalytics;
}

void ResetPlatform() {
    WebPost::ResetInstance();
    StartupHooks::preLoginAnalytics = nullptr;
}

}  // namespace reef
