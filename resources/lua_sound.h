#pragma once
// Script exposure of the sound manager:
//   SoundManager (BgmSource, sourceList (channel -> AudioSource), PlayAudio(clip, type, loop,
//   wait), AddSource(id), StopAudio(audioName, isStop), SetAudioValue(audioName, value),
//   UpdateAudioVal(), AudioIsTrue(audioName), LoadAll(), StopAll(), DeleteAudio(audioName)).
#include "lua/lua_api.h"

namespace reef {

void BindSound(lua_State* L);
// Adds BindSound to lua::Bindings as "sound".
void RegisterSoundBindings();

}  // namespace reef
