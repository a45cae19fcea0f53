#include "binding/register_binding.h"

#include "binding/bindings.h"
#include "binding/lua_render.h"
#include "binding/lua_ui.h"

namespace reef {

void RegisterBinding() {
    RegisterUiBindings();
    RegisterRenderBindings();
}

void ResetBinding() {
    lua::Bindings::Clear();
}

}  // namespace reef
