/*
 * Exposes `SoundManager` to Lua scripts, mostly by binding its members directly. The two
 * properties are getters without setters, and `PlayAudio` goes through a lambda that takes the
 * clip by value. `RegisterSoundBindings` only lists `BindSound`, which does the work once it is
 * given a Lua state.
 */
#include "resources/lua_sound.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "lua/bindings.h"
#include "lua/class.h"
#include "resources/sound_manager.h"

namespace reef {

void BindSound(lua_State* L) {
    using SM = SoundManager;
    lua::Class<SM>(L, "SoundManager")
        .Base<Component>()
        .Property("BgmSource", [](const SM& m) { return m.BgmSource.get(); })
        .Property("sourceList",
                  [](const SM& m) {
                      // Built afresh on each read, with channels whose source is gone left out: if
                      // channel 1 is live and 2 was destroyed, the script sees only 1. The
                      // manager's own map is not touched.
                      std::map<std::int32_t, AudioSource*> live;
                      for (const auto& [id, source] : m.sourceList)
                          if (source) live[id] = source.get();
                      return live;
                  })
        .Method("PlayAudio", [](SM& m, std::shared_ptr<AudioClip> clip, std::int32_t type,
                                bool loop, bool wait) { m.PlayAudio(clip, type, loop, wait); })
        .Method("AddSource", &SM::AddSource)
        .Method("StopAudio", &SM::StopAudio)
        .Method("SetAudioValue", &SM::SetAudioValue)
        .Method("UpdateAudioVal", &SM::UpdateAudioVal)
        .Method("AudioIsTrue", &SM::AudioIsTrue)
        .Method("LoadAll", &SM::LoadAll)
        .Method("StopAll", &SM::StopAll)
        .Method("DeleteAudio", &SM::DeleteAudio);
}

void RegisterSoundBindings() {
    lua::Bindings::Add("sound", &BindSound);
}

}  // namespace reef
