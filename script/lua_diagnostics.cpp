/*
 * Lets scripts attach a GMEasterEgg to a scene object through the Util class.
 */
#include "script/lua_diagnostics.h"

#include "binding/bindings.h"
#include "binding/class.h"
#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "log/gm_easter_egg.h"
#include "script/util.h"

namespace reef {

void BindDiagnostics(lua_State* L) {
    lua::Class<Util>(L, "Util").Static("AddGMEasterEgg", [](GameObject* go) {
        if (!go) throw Error("Util.AddGMEasterEgg expects a scene object");
        // Added only when absent, so a repeated call adds no second component.
        if (!go->GetComponent<GMEasterEgg>()) go->AddComponent<GMEasterEgg>();
    });
}

void RegisterDiagnosticsBindings() {
    lua::Bindings::Add("util_diagnostics", &BindDiagnostics);
}

}  // namespace reef
