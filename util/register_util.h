#pragma once

namespace reef {

// Registers Util's script module (util/lua_util.h: its script calls included) with its effect
// operations. Safe to call again.
void RegisterUtil();
void ResetUtil();

}  // namespace reef
