/*
 * Gives scripts the preference store by forwarding each call to the static PlayerPrefs functions.
 * The registration adds BindPrefs to the bindings list.
 */
#include "engine/io/lua_prefs.h"

#include <cstdint>
#include <string>

#include "engine/io/prefs.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindPrefs(lua_State* L) {
    using P = PlayerPrefs;
    using S = const std::string&;
    // The getters are given as two lambdas, without and with a default, because a function pointer
    // does not carry C++ default arguments. The one-argument form thus falls back to the default
    // declared in PlayerPrefs.
    Class<P>(L, "PlayerPrefs")
        .Static(
            "GetInt", [](S key) { return P::GetInt(key); },
            [](S key, std::int32_t def) { return P::GetInt(key, def); })
        .Static("SetInt", [](S key, std::int32_t v) { P::SetInt(key, v); })
        .Static(
            "GetFloat", [](S key) { return P::GetFloat(key); },
            [](S key, float def) { return P::GetFloat(key, def); })
        .Static("SetFloat", [](S key, float v) { P::SetFloat(key, v); })
        .Static(
            "GetString", [](S key) { return P::GetString(key); },
            [](S key, S def) { return P::GetString(key, def); })
        .Static("SetString", [](S key, S v) { P::SetString(key, v); })
        .Static("HasKey", [](S key) { return P::HasKey(key); })
        .Static("DeleteKey", [](S key) { P::DeleteKey(key); })
        .Static("DeleteAll", &P::DeleteAll)
        .Static("Save", &P::Save);
}

void RegisterPrefsBindings() {
    Bindings::Add("prefs", &BindPrefs);
}

}  // namespace reef::lua
