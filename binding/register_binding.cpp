/*
 * Registers the script binding groups in turn, UI, physics, video, then render, and can empty the
 * shared list again.
 */
#include "binding/register_binding.h"

#include "binding/bindings.h"
#include "binding/lua_physics.h"
#include "binding/lua_render.h"
#include "binding/lua_ui.h"
#include "binding/lua_video.h"

namespace reef {

void RegisterBinding() {
    RegisterUiBindings();
    RegisterPhysicsBindings();
    RegisterVideoBindings();
    RegisterRenderBindings();
}

void ResetBinding() {
    lua::Bindings::Clear();
}

}  // namespace reef
