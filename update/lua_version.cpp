#include "update/lua_version.h"

#include <memory>
#include <string>
#include <utility>

#include "binding/script_ref.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "update/check_game_version.h"

namespace reef {

namespace {

using Version::CheckGameVersion;

// A script function kept as the checker's OnComplete.
struct ScriptComplete {
    ScriptFunction fn;
    void operator()(bool isHotres, bool isSucces) const { fn.Call(isHotres, isSucces); }
};

}  // namespace

void BindVersion(lua_State* L) {
    lua::Class<CheckGameVersion>(L, "Version.CheckGameVersion")
        .Static("New", [] { return CheckGameVersion::Create(); })
        .Static("DownloadApk", &CheckGameVersion::DownloadApk)
        .Method("Start", &CheckGameVersion::Start)
        .Method("CheckHotRes", &CheckGameVersion::CheckHotRes)
        .Field("OnCompleteCB", &CheckGameVersion::OnCompleteCB)
        .Field("OnStartHotres", &CheckGameVersion::OnStartHotres)
        .Field("update_timeout", &CheckGameVersion::update_timeout)
        .Property(
            "OnComplete",
            [](const CheckGameVersion& c) {
                // target() gives null when OnComplete is empty or holds another kind of callable,
                // such as a host lambda; the script then gets an empty ScriptFunction.
                const ScriptComplete* cb = c.OnComplete.target<ScriptComplete>();
                return cb ? cb->fn : ScriptFunction{};
            },
            [](CheckGameVersion& c, ScriptFunction fn) {
                // An empty function clears the callback instead of being wrapped, since a wrapped
                // one would make OnComplete test as set.
                if (fn)
                    c.OnComplete = ScriptComplete{std::move(fn)};
                else
                    c.OnComplete = nullptr;
            });
}

void RegisterVersionBindings() {
    lua::Bindings::Add("version", &BindVersion);
}

}  // namespace reef
