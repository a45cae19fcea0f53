#pragma once
// Script exposure of the video player stand-in and of the texture additions:
//   VideoPlayer (source, url, playOnAwake, isLooping, playbackSpeed, length, time, isPlaying,
//   isPrepared, Play, Pause, Stop, OpenVideoFromFile(location, path[, autoPlay]),
//   loopPointReached / started as VideoPlayerEvent: AddListener(fn) -> id, fn(player);
//   RemoveListener(id), RemoveAllListeners(), listenerCount) + VideoSource,
//   VideoPlayer.FileLocation; RenderTexture (New(width, height, depth), depth).
#include "lua/lua_api.h"

namespace reef::lua {

void BindVideo(lua_State* L);

}  // namespace reef::lua

namespace reef {

// Adds BindVideo to lua::Bindings as "video".
void RegisterVideoBindings();

}  // namespace reef
