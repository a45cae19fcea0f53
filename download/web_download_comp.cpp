/*
 * Runs one GET as a coroutine and reports to two callbacks. Download starts Fetch, which takes the
 * request in www or makes a new one, sends it, waits for it and calls onFinished, then
 * onCompelete. An exception while creating or sending is logged and still leads to the callbacks;
 * the request they get is null if it could not be created.
 */
#include "download/web_download_comp.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"

namespace reef {

namespace {
constexpr int kTimeoutSeconds = 20;

// Runs one callback; its error is logged and does not keep the next one from running.
template <class F>
void Guarded(const char* name, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Debug::LogException(std::string("WebDownloadComp.") + name + ": " + e.what());
    }
}
}  // namespace

WebDownloadComp* WebDownloadComp::GetComp(GameObject* go) {
    if (!go) return nullptr;
    if (auto* c = go->GetComponent<WebDownloadComp>()) return c;
    return go->AddComponent<WebDownloadComp>();
}

WebDownloadComp* WebDownloadComp::Get() {
    return GetComp(GameObject::Create("WebDownloadComp"));
}

std::shared_ptr<WebRequest> WebDownloadComp::CreateWebRequest() {
    auto req = WebRequest::Get(url);
    req->timeout = kTimeoutSeconds;
    www = req;
    return req;
}

void WebDownloadComp::Download() {
    StartCoroutine(Fetch());
}

Routine WebDownloadComp::Fetch() {
    std::shared_ptr<WebRequest> req;
    std::shared_ptr<WebRequestAsyncOperation> op;
    try {
        // A request is sent once, and to the address it was made for.
        if (!www || www == sent_.lock() || www->url() != url) CreateWebRequest();
        // The local reference keeps this request for the callbacks even if www is replaced during
        // the wait.
        req = www;
        // Noted before sending, so a request whose sending throws is not used again either.
        sent_ = req;
        req->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>(maxBytes));
        op = req->SendWebRequest();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("StartDownload = ") + e.what());
    }
    if (op) {
        co_await op;
        if (!req->error().empty() || req->result() != WebRequestResult::Success)
            Debug::LogError("StartDownload = " + req->error());
    }
    // Copies: a callback may replace either one.
    if (ScriptFunction f = onFinished) Guarded("onFinished", [&] { f.Call(req); });
    // Copied only after onFinished has run, so a change that onFinished makes to onCompelete
    // already takes effect here.
    if (OnCompeleteEvent f = onCompelete) Guarded("onCompelete", [&] { f(req); });
}

void WebDownloadComp::OnDestroy() {
    onFinished.Reset();
    onCompelete = nullptr;
}

}  // namespace reef
