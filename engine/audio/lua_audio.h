#pragma once
// Script exposure of the audio room:
//   AudioSource (clip, volume, loop, playOnAwake, isPlaying, Play, Stop, Pause, UnPause).
#include "lua/lua_api.h"

namespace reef::lua {

void BindAudio(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindAudio to lua::Bindings as "audio".
void RegisterAudioBindings();

}  // namespace reef
