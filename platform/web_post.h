// Numbered milestone events posted to the game's web back end.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "platform/post_form.h"

namespace reef {

// A CorPost started for a caller that cannot wait for a routine (a script): done once the post
// has ended, also when it was dropped first (the poster destroyed).
class WebPostOperation : public AsyncOperation {
public:
    bool isDone() const override { return done; }
    bool done = false;
};

// Every post is a URL-encoded form {"cmd": "login_before", "param": <payload>}, where the
// payload is a PostForm of the device facts (EventPayload). Endpoints, with WebIp as host:
//   management  http://<WebIp>:<port>/management/TslogServlet    its answer decides the count
//   api         http://<WebIp>:<WebPort>/api/TslogServlet       its answer is only logged
//   serverURL   http://<WebIp>:<port>/game_manager/TslogServlet  CorPost
// <port> is the deployment setting "WebPost.port" (default "8081"). Failures of every kind are
// logged as warnings, never raised. Main thread only.
class WebPost : public Component {
public:
    std::string TypeName() const override { return "WebPost"; }

    // The component on its own scene object "WebPost", made on first use (and again after the
    // object was destroyed) and kept across scene changes.
    static WebPost* Instance();

    // Same as NewPost.
    void Post(int ntype, std::function<void()> onComplete);
    // Posts event `ntype` to the management and api endpoints; onComplete (may be empty) runs
    // once when the management post has finished, whatever its outcome (also when this
    // component is destroyed first). With
    // AppConst::isGameDotEnable off nothing is sent and onComplete runs at once.
    void NewPost(int ntype, std::function<void()> onComplete);
    // Posts event `ntype` to serverURL; runs across frames. Ignores isGameDotEnable.
    Routine CorPost(int ntype);
    // Runs CorPost on this component; the operation reports its end.
    std::shared_ptr<WebPostOperation> StartCorPost(int ntype);

    // Event type -> count: 1 on the type's first post, one more for every post of that type
    // the management endpoint accepts ({"error_code":0}).
    std::map<std::int32_t, std::int32_t> countdic;

    // The game-manager endpoint, set when the instance is made.
    static inline std::string serverURL;
    // Connection limit of the management post.
    static inline long connectTimeoutMs = 4000;

    // The payload of event `ntype`: channel_id, channel, type, platform_name, system_info,
    // device_name, unique_id, use_astc, count (the type's count); without channel and count
    // when `full` is false.
    PostForm EventPayload(int ntype, bool full) const;
    // The fixed port of the management and game-manager endpoints.
    static std::string FixedPort();

    void Awake() override;

    // Forgets the instance (tests).
    static void ResetInstance();

private:
    Routine ManagementPost(int ntype, std::string url, std::string payload,
                           std::function<void()> onComplete);
    Routine ApiPost(int ntype);
};

}  // namespace reef
