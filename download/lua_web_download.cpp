/*
 * Exposes web requests, and the component that downloads through them, to Lua scripts.
 * RegisterWebDownloadBindings names the component and its url field in ComponentRegistry and adds
 * BindWebDownload to lua::Bindings. BindWebDownload, given a state, declares the request class,
 * its result enum and the component. A script function assigned to onCompelete is stored as a
 * ScriptCompelete, so that reading the property can give it back.
 */
#include "download/lua_web_download.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "binding/component_fields.h"
#include "binding/script_ref.h"
#include "download/web_download_comp.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/io/web_request.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "lua/runtime.h"

namespace reef {

namespace {

// A script function kept as the component's onCompelete; released with the std::function.
struct ScriptCompelete {
    ScriptFunction fn;
    // The script receives the shared_ptr itself, so it can hold the request beyond the callback.
    void operator()(const std::shared_ptr<WebRequest>& request) const { fn.Call(request); }
};

// timeout is bound as a field, which lets scripts change it; the other values have getters alone.
void BindWebRequest(lua_State* L) {
    lua::Class<WebRequest>(L, "WebRequest")
        .Property("url", [](const WebRequest& r) { return r.url(); })
        .Property("method", [](const WebRequest& r) { return r.method(); })
        .Field("timeout", &WebRequest::timeout)
        .Property("isDone", &WebRequest::isDone)
        .Property("result", &WebRequest::result)
        .Property("error", [](const WebRequest& r) { return r.error(); })
        .Property("responseCode", &WebRequest::responseCode)
        .Property("downloadedBytes", &WebRequest::downloadedBytes)
        .Property("downloadProgress", &WebRequest::downloadProgress)
        .Property("text", [](const WebRequest& r) { return r.text(); })
        .Property("data", [](const WebRequest& r) { return r.data(); })
        .Method(
            "GetResponseHeader",
            [](const WebRequest& r, std::string_view name) { return r.GetResponseHeader(name); })
        .Method("Abort", &WebRequest::Abort);
    lua::Enum<WebRequestResult>(L, "WebRequestResult",
                                {{"InProgress", WebRequestResult::InProgress},
                                 {"Success", WebRequestResult::Success},
                                 {"ConnectionError", WebRequestResult::ConnectionError},
                                 {"ProtocolError", WebRequestResult::ProtocolError},
                                 {"DataProcessingError", WebRequestResult::DataProcessingError}});
}

}  // namespace

void BindWebDownload(lua_State* L) {
    BindWebRequest(L);

    lua::Class<WebDownloadComp>(L, "WebDownloadComp")
        .Base<Component>()
        .Static("Get", &WebDownloadComp::Get)
        .Static("GetComp", &WebDownloadComp::GetComp)
        .Method("CreateWebRequest", &WebDownloadComp::CreateWebRequest)
        .Method("Download", &WebDownloadComp::Download)
        .Field("www", &WebDownloadComp::www)
        .Field("onFinished", &WebDownloadComp::onFinished)
        .Property(
            "onCompelete",
            [](const WebDownloadComp& c) {
                // Null when nothing is set or when C++ code stored another callable; the script
                // then reads an empty function.
                const ScriptCompelete* cb = c.onCompelete.target<ScriptCompelete>();
                return cb ? cb->fn : ScriptFunction{};
            },
            [](WebDownloadComp& c, ScriptFunction fn) {
                // An empty function resets the callback, so a test of onCompelete finds it unset
                // rather than holding a wrapper around nothing.
                if (fn)
                    c.onCompelete = ScriptCompelete{std::move(fn)};
                else
                    c.onCompelete = nullptr;
            });
    // Adds the fields declared in ComponentRegistry, here url, which the list above leaves out.
    // The registration has to come first for them to be found.
    lua::BindRegisteredFields(L, lua::Class<WebDownloadComp>(L, "WebDownloadComp"));
}

void RegisterWebDownloadBindings() {
    // The same name as in BindWebDownload, so the component goes by one name in the registry and
    // in Lua.
    ComponentRegistry::Register<WebDownloadComp>("WebDownloadComp")
        .Field("url", &WebDownloadComp::url);
    lua::Bindings::Add("web_download", &BindWebDownload);
}

}  // namespace reef
