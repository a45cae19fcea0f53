/*
 * Sends numbered events to the web back end as form posts, using routines that wait across frames.
 * NewPost starts two of them, an api post whose answer is just logged and a management post whose
 * answer decides whether the event's count goes up and whose end triggers the caller's callback.
 * CorPost is a separate path to serverURL with a shorter payload. The routines run on the single
 * component made by Instance, so destroying it drops them, and the Done and CompletesOnce guards
 * still signal the end to those waiting.
 */
#include "platform/web_post.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/app_const.h"
#include "core/settings.h"
#include "engine/base/error.h"
#include "engine/base/json_limits.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"
#include "log/log.h"

namespace reef {

namespace {

Ref<WebPost>& PostInstanceRef() {
    static Ref<WebPost> instance;
    return instance;
}

constexpr const char* kUnreachable = "打点url连不上:: url = ";

WebRequest::Form PostFields(const std::string& payload) {
    return {{"cmd", "login_before"}, {"param", payload}};
}

// 64 << 10 is 65536 bytes.
constexpr std::size_t kMaxAnswerBytes = 64 << 10;

// Sends the form; null (and a logged warning) when the request cannot be set up.
std::shared_ptr<WebRequest> Send(const std::string& url, const std::string& payload,
                                 long connectTimeoutMs,
                                 std::shared_ptr<WebRequestAsyncOperation>& op) {
    try {
        auto request = WebRequest::Post(url, PostFields(payload));
        request->connectTimeoutMs = connectTimeoutMs;
        // The back end answers with a small JSON object; a longer answer fails the post.
        request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>(kMaxAnswerBytes));
        // Set only on success; after a null return op is still empty, so callers must test the
        // request before they wait on op.
        op = request->SendWebRequest();
        return request;
    } catch (const std::exception& e) {
        LOG::Warn(std::string("WebPost: ") + e.what());
        return nullptr;
    }
}

}  // namespace

WebPost* WebPost::Instance() {
    Ref<WebPost>& instance = PostInstanceRef();
    // The reference turns null when the component is destroyed, so this covers both the first use
    // and a lost object.
    if (!instance) {
        GameObject* go = GameObject::Create("WebPost");
        GameObject::DontDestroyOnLoad(go);
        instance = go->AddComponent<WebPost>();
    }
    return instance.get();
}

void WebPost::ResetInstance() {
    PostInstanceRef() = nullptr;
    serverURL.clear();
    connectTimeoutMs = 4000;
}

std::string WebPost::FixedPort() {
    return Settings::Find("WebPost.port").value_or("8081");
}

void WebPost::Awake() {
    // Built once from the WebIp of this moment. A later change of WebIp reaches the management and
    // api addresses, which are put together per post, but not this one.
    serverURL = "http://" + AppConst::WebIp + ":" + FixedPort() + "/game_manager/TslogServlet";
    LOG::Log("ip-----" + AppConst::WebIp + "port-----" + AppConst::WebPort);
}

PostForm WebPost::EventPayload(int ntype, bool full) const {
    PostForm form;
    form.Add("channel_id", AppConst::ChannelCode);
    if (full) form.Add("channel", AppConst::Channel);
    form.Add("type", ntype);
    form.Add("platform_name", Application::platform());
    form.Add("system_info", SystemInfo::operatingSystem);
    form.Add("device_name", SystemInfo::deviceModel);
    form.Add("unique_id", SystemInfo::deviceUniqueIdentifier);
    form.Add("use_astc", SystemInfo::astcSupported);
    if (full) {
        // Uses find because operator[] would insert an entry, and try_emplace in NewPost would
        // then keep that 0 instead of starting at 1.
        auto it = countdic.find(ntype);
        form.Add("count", it == countdic.end() ? 0 : it->second);
    }
    return form;
}

void WebPost::Post(int ntype, std::function<void()> onComplete) {
    NewPost(ntype, std::move(onComplete));
}

void WebPost::NewPost(int ntype, std::function<void()> onComplete) {
    if (!AppConst::isGameDotEnable) {
        if (onComplete) onComplete();
        return;
    }
    // Leaves an existing count alone. The first post of a type sends 1; if it is accepted the
    // count becomes 2 and the next post sends 2, while after a failure the next one sends 1 again.
    countdic.try_emplace(ntype, 1);
    StartCoroutine(ApiPost(ntype));  // builds its payload at once: both carry the same count
    std::string payload = EventPayload(ntype, true).ToString();
    std::string url = "http://" + AppConst::WebIp + ":" + FixedPort() + "/management/TslogServlet";
    LOG::Log("打点要请求的地址是--------------" + url + "要传递的参数是---" + payload);
    StartCoroutine(
        ManagementPost(ntype, std::move(url), std::move(payload), std::move(onComplete)));
}

namespace {
// Runs the completion once: when the post ends, or when its routine is dropped unfinished (the
// poster destroyed), so a caller waiting on it always goes on.
class CompletesOnce {
public:
    explicit CompletesOnce(std::function<void()> fn) : fn_(std::move(fn)) {}
    // A copy would hold the function too and run it a second time.
    CompletesOnce(const CompletesOnce&) = delete;
    CompletesOnce& operator=(const CompletesOnce&) = delete;
    ~CompletesOnce() {
        // An exception leaving a destructor would end the program, so it is logged here. Run
        // called directly lets it pass to the caller.
        try {
            Run();
        } catch (const std::exception& e) {
            LOG::Error(std::string("WebPost: the completion of a dropped post failed: ") +
                       e.what());
        }
    }
    void Run() {
        // The member is emptied before the call, so a completion that throws isn't run again by
        // the destructor. An empty function is simply skipped.
        if (auto fn = std::exchange(fn_, nullptr)) fn();
    }

private:
    std::function<void()> fn_;
};
}  // namespace

// Strings and callback are taken by value because the routine goes on after NewPost has returned,
// when references to its locals would dangle.
Routine WebPost::ManagementPost(int ntype, std::string url, std::string payload,
                                std::function<void()> onComplete) {
    // Declared first so that it is destroyed last: in a dropped routine the request and operation
    // are released before the completion runs.
    CompletesOnce completion(std::move(onComplete));
    std::shared_ptr<WebRequestAsyncOperation> op;
    auto request = Send(url, payload, connectTimeoutMs, op);
    if (request) {
        // Captures its own share of op, which keeps the operation alive for as long as the
        // condition can be polled.
        WaitUntil sent([op] { return op->isDone(); });
        co_await sent;
    }
    // A request that was never set up, a transport failure and a status other than 200 all take
    // the warning branch at the end.
    if (request && request->result() == WebRequestResult::Success &&
        request->responseCode() == 200) {
        const std::string& body = request->text();
        LOG::Log("DDWebPost result " + body);
        try {
            const auto answer = ParseJson(body);
            // The type check refuses {"error_code":"0"}: a zero in quotes doesn't count as
            // acceptance. The object test comes first so that the member lookup is valid.
            if (!answer.is_object() || !answer.contains("error_code") ||
                !answer["error_code"].is_number_integer())
                throw Error("解析失败");
            const auto code = answer["error_code"].get<std::int64_t>();
            LOG::Log("code " + std::to_string(code));
            if (code != 0) {
                LOG::Warn("打点失败:: error_code = {0}    ntype = {1}    szparam = {2}", code,
                          ntype, payload);
            } else {
                ++countdic[ntype];
            }
        } catch (const std::exception& e) {
            LOG::Warn(e.what());
        }
    } else {
        LOG::Warn(kUnreachable + serverURL);
    }
    // Frees the connection objects before foreign code runs; otherwise they would last until the
    // routine itself is destroyed.
    request.reset();
    op.reset();
    completion.Run();
}

Routine WebPost::ApiPost(int ntype) {
    const std::string payload = EventPayload(ntype, true).ToString();
    const std::string url =
        "http://" + AppConst::WebIp + ":" + AppConst::WebPort + "/api/TslogServlet";
    LOG::Warn("打点参与东西url-------------" + url + "参数-----" + payload);
    std::shared_ptr<WebRequestAsyncOperation> op;
    auto request = Send(url, payload, 0, op);
    if (!request) co_return;
    WaitUntil sent([op] { return op->isDone(); });
    co_await sent;
    if (request->result() == WebRequestResult::Success) LOG::Log("打点参与东西" + request->text());
}

Routine WebPost::CorPost(int ntype) {
    const std::string payload = EventPayload(ntype, false).ToString();
    // Copied because ResetInstance can clear serverURL during the wait, and the warning below
    // should name the address that was really used.
    const std::string url = serverURL;
    std::shared_ptr<WebRequestAsyncOperation> op;
    auto request = Send(url, payload, 0, op);
    if (request) {
        WaitUntil sent([op] { return op->isDone(); });
        co_await sent;
    }
    if (request && request->result() == WebRequestResult::Success)
        LOG::Log("WebPost Upload success...");
    else
        LOG::Warn(kUnreachable + url);
}

namespace {
Routine CorPostFor(WebPost* poster, std::shared_ptr<WebPostOperation> op, int ntype) {
    // Marks the operation done however the routine ends: finished, or dropped unfinished.
    struct Done {
        // The raw pointer is enough: the parameter op keeps the object alive, and a coroutine's
        // locals are destroyed before its parameters.
        WebPostOperation* op;
        ~Done() { op->done = true; }
    } done{op.get()};
    co_await poster->CorPost(ntype);
}
}  // namespace

std::shared_ptr<WebPostOperation> WebPost::StartCorPost(int ntype) {
    auto op = std::make_shared<WebPostOperation>();
    // Started on this component, so destroying it drops the routine; the guard then sets done, and
    // a script polling the operation doesn't wait forever.
    StartCoroutine(CorPostFor(this, op, ntype));
    return op;
}

}  // namespace reef
