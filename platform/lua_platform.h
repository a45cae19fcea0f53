#pragma once
// Script exposure of the analytics poster:
//   WebPost.Instance            the poster (made on first use)
//   WebPost.serverURL           the game-manager endpoint (readable and writable)
//   wp:Post(ntype[, fn]), wp:NewPost(ntype[, fn])   fn runs once the management post ended
//   wp:CorPost(ntype)           starts the game-manager post; returns a WebPostOperation whose
//                               isDone turns true when it has ended (wait with coroutine.step)
//   wp.countdic                 a table type -> count (a copy; assigning a table replaces it)
//   PostForm.New(), form:Add(key, value) (texts, numbers, booleans, another PostForm),
//   form:Clean(), form:ToString()
//   Util.GameDot(ntype), Util.GameDotWithCB(ntype, fn), Util.CorGameDot(ntype) (as CorPost),
//   added to the one Util class while it binds (util/lua_util.h).
#include "lua/lua_api.h"

namespace reef {

void BindPlatform(lua_State* L);
// Adds BindPlatform to lua::Bindings as "platform" and Util's analytics calls to Util.
void RegisterPlatformBindings();

}  // namespace reef
