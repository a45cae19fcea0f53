#include "platform/lua_platform.h"

#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "binding/script_ref.h"
#include "binding/value.h"
#include "engine/base/error.h"
#include "log/composite_format.h"
#include "log/log.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "platform/post_form.h"
#include "platform/web_post.h"
#include "util/lua_util.h"
#include "util/util.h"

namespace reef {

namespace {

// A script callback as a completion: its error is logged, never raised into the poster.
std::function<void()> Completion(ScriptFunction fn) {
    // An absent callback becomes an empty std::function, the same as the nullptr GameDot passes,
    // not a wrapper around nothing.
    if (!fn) return nullptr;
    return [fn = std::move(fn)] {
        try {
            // closed is asked when the completion runs, not when it is made, since the reference
            // may be closed in between.
            if (!fn.closed()) fn.Call();
        } catch (const std::exception& e) {
            LOG::Error(std::string("WebPost onComplete: ") + e.what());
        }
    };
}

// A number's text: whole numbers in decimal, others in their shortest form.
std::string NumberText(double d) {
    // The bound lies just below 2^63 (about 9.22e18), so the cast to long long stays in range. 3.0
    // gives 3 and -0.0 gives 0; 2.5, 1e19 and infinities go to FormatNumber.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return std::to_string(static_cast<long long>(d));
    return FormatNumber(d);
}

void BindPostForm(lua_State* L) {
    lua::Class<PostForm>(L, "PostForm")
        .Static("New", [] { return std::make_shared<PostForm>(); })
        .Method(
            "Add",
            [](PostForm& f, const std::string& key, const PostForm& value) { f.Add(key, value); },
            [](PostForm& f, const std::string& key, const lua::Value& value) {
                // Kinds other than these three end in the default case with the key in the error,
                // and nothing is added to the form.
                switch (value.kind()) {
                    case lua::Value::Kind::String: f.Add(key, value.AsString()); break;
                    case lua::Value::Kind::Boolean: f.Add(key, value.AsBool()); break;
                    case lua::Value::Kind::Number: f.Add(key, NumberText(value.AsNumber())); break;
                    default: throw Error("PostForm.Add: no text for the value of " + key);
                }
            })
        .Method("Clean", &PostForm::Clean)
        .Method("ToString", &PostForm::ToString);
}

void BindWebPost(lua_State* L) {
    lua::Class<WebPostOperation>(L, "WebPostOperation")
        .Property("isDone", &WebPostOperation::isDone);
    using Counts = std::map<std::int32_t, std::int32_t>;
    // Because the countdic getter copies the map, a script that changes one count has to assign
    // the whole table back.
    lua::Class<WebPost>(L, "WebPost")
        .Base<Component>()
        .StaticProperty("Instance", [] { return WebPost::Instance(); })
        .StaticProperty(
            "serverURL", [] { return WebPost::serverURL; },
            [](const std::string& url) { WebPost::serverURL = url; })
        .Method("Post", [](WebPost& w, int ntype,
                           ScriptFunction fn) { w.Post(ntype, Completion(std::move(fn))); })
        .Method("NewPost", [](WebPost& w, int ntype,
                              ScriptFunction fn) { w.NewPost(ntype, Completion(std::move(fn))); })
        .Method("CorPost", &WebPost::StartCorPost)
        .Property(
            "countdic", [](const WebPost& w) { return w.countdic; },
            [](WebPost& w, const Counts& counts) { w.countdic = counts; });
}

// Util's analytics calls, added while the "util" module binds.
void AddUtilAnalytics(lua::Class<Util>& util) {
    util.Static("GameDot", [](int ntype) { WebPost::Instance()->Post(ntype, nullptr); })
        .Static("GameDotWithCB",
                [](int ntype, ScriptFunction fn) {
                    WebPost::Instance()->Post(ntype, Completion(std::move(fn)));
                })
        .Static("CorGameDot", [](int ntype) { return WebPost::Instance()->StartCorPost(ntype); });
}

}  // namespace

void BindPlatform(lua_State* L) {
    BindPostForm(L);
    BindWebPost(L);
}

void RegisterPlatformBindings() {
    lua::Bindings::Add("platform", &BindPlatform);
    AddUtilPart(&AddUtilAnalytics);
}

}  // namespace reef
