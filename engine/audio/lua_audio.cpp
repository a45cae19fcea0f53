/*
 * Describes AudioSource to Lua and adds that description to the script bindings.
 */
#include "engine/audio/lua_audio.h"

#include <memory>

#include "engine/audio/audio_source.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef::lua {

void BindAudio(lua_State* L) {
    // Both this and RegisterEngineAudio register the component; the second call does nothing.
    RegisterAudioComponents();
    using AS = AudioSource;
    // Scripts go through the same setters as C++ code, so a volume is clamped and a new clip stops
    // the old one. isPlaying is given no setter.
    Class<AS>(L, "AudioSource")
        .Base<Component>()
        .Property(
            "clip", [](AS& s) { return s.clip(); },
            [](AS& s, std::shared_ptr<AudioClip> clip) { s.set_clip(std::move(clip)); })
        .Property(
            "volume", [](AS& s) { return s.volume(); }, [](AS& s, float v) { s.set_volume(v); })
        .Property(
            "loop", [](AS& s) { return s.loop(); }, [](AS& s, bool on) { s.set_loop(on); })
        .Field("playOnAwake", &AS::playOnAwake)
        .Property("isPlaying", &AS::isPlaying)
        .Method("Play", &AS::Play)
        .Method("Stop", &AS::Stop)
        .Method("Pause", &AS::Pause)
        .Method("UnPause", &AS::UnPause);
}

}  // namespace reef::lua

namespace reef {

void RegisterAudioBindings() {
    lua::Bindings::Add("audio", &lua::BindAudio);
}

}  // namespace reef
