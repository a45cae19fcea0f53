/*
 * Plays music and sound effects through audio sources added to the manager's own object. Channel 0
 * is the music and lives in `BgmSource`; other numbers are effect channels kept in `sourceList`,
 * created when first played. Calls that take an audio name compare it with the name of the clip a
 * channel holds, except `SetAudioValue`, which compares it with the music volume key. Sources can
 * be destroyed from outside, so their references are tested before use and dead entries are
 * dropped.
 */
#include "resources/sound_manager.h"

#include "engine/base/error.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/io/prefs.h"
#include "log/log.h"
#include "startup/facade.h"
#include "startup/manager_factories.h"

namespace reef {

// Adds the source when it is missing, so music works before `Start` has run and also after the
// source was destroyed.
AudioSource* SoundManager::Music() {
    if (!BgmSource) BgmSource = gameObject()->AddComponent<AudioSource>();
    return BgmSource.get();
}

// Calls `f` for each live effect channel, never for the music, and erases entries whose source is
// gone. Even a plain query such as `AudioIsTrue` can therefore shrink `sourceList`.
template <class F>
void SoundManager::ForEachChannel(F&& f) {
    for (auto it = sourceList.begin(); it != sourceList.end();) {
        AudioSource* s = it->second.get();
        if (!s) {
            it = sourceList.erase(it);
            continue;
        }
        ++it;
        f(*s);
    }
}

bool SoundManager::Holds(const AudioSource& s, const std::string& audioName) {
    return s.clip() && s.clip()->name() == audioName;
}

void SoundManager::Start() {
    Music();
}

void SoundManager::PlayAudio(const std::shared_ptr<AudioClip>& clip, std::int32_t type, bool loop,
                             bool wait) {
    if (!clip) {
        LOG::Error("SoundManager.PlayAudio: no clip for channel {0}", type);
        return;
    }
    if (type == 0) {
        AudioSource* music = Music();
        // Compares clip objects, not names. When the same clip is played again, its source is
        // stopped and disabled first, then enabled and played below; `wait` has no effect on
        // music.
        if (music->clip() == clip) {
            music->Stop();
            music->set_enabled(false);
        }
        music->set_clip(clip);
        music->set_loop(loop);
        music->set_volume(PlayerPrefs::GetFloat(kMusicVolume));
        music->set_enabled(true);
        music->Play();
        return;
    }
    auto found = sourceList.find(type);
    AudioSource* source = found == sourceList.end() ? nullptr : found->second.get();
    if (!source) {
        if (found != sourceList.end()) sourceList.erase(found);  // destroyed since
        source = AddSource(type);
        LOG::Log("sourceList[{0}] = {1}", type, gameObject()->name + ".AudioSource");
    } else if (wait && source->isPlaying() && source->clip() &&
               source->clip()->name() == clip->name()) {
        // With `wait` set, a clip of the same name that is still playing is left alone, and its
        // loop setting and volume are not updated either. A different clip replaces the current
        // one at once.
        return;
    }
    source->set_clip(clip);
    source->set_loop(loop);
    source->set_volume(PlayerPrefs::GetFloat(kEffectVolume));
    source->Play();
}

// Throws for channel 0 and for a channel with a live source; an entry whose source was destroyed
// is overwritten. `PlayAudio` calls it only after finding no live source.
AudioSource* SoundManager::AddSource(std::int32_t id) {
    if (id == 0) throw Error("SoundManager.AddSource: channel 0 is the music");
    if (auto it = sourceList.find(id); it != sourceList.end() && it->second)
        throw Error("SoundManager.AddSource: channel " + std::to_string(id) + " already exists");
    AudioSource* source = gameObject()->AddComponent<AudioSource>();
    sourceList[id] = source;
    return source;
}

// Acts on each effect channel holding a clip of that name, so if channels 1 and 3 share one, both
// change. True pauses them and false plays them; the music is not affected.
void SoundManager::StopAudio(const std::string& audioName, bool isStop) {
    ForEachChannel([&](AudioSource& s) {
        if (!Holds(s, audioName)) return;
        if (isStop)
            s.Pause();
        else
            s.Play();
    });
}

void SoundManager::SetAudioValue(const std::string& audioName, float value) {
    if (audioName == kMusicVolume) {
        Music()->set_volume(value);
        return;
    }
    // Any name other than the music key ends here and sets the volume of all effect channels,
    // whatever clips they hold.
    ForEachChannel([&](AudioSource& s) { s.set_volume(value); });
}

void SoundManager::UpdateAudioVal() {
    const float value = PlayerPrefs::GetFloat(kEffectVolume);
    ForEachChannel([&](AudioSource& s) { s.set_volume(value); });
}

bool SoundManager::AudioIsTrue(const std::string& audioName) {
    bool found = false;
    ForEachChannel([&](AudioSource& s) { found = found || Holds(s, audioName); });
    return found;
}

// A clip that fails to load is logged and the remaining ones are still tried; sources without a
// clip are skipped.
void SoundManager::LoadAll() {
    if (AudioSource* music = Music(); music->clip() && !music->clip()->LoadAudioData())
        LOG::Error("load BgmSource clip failed: {0}", music->clip()->name());
    ForEachChannel([&](AudioSource& s) {
        if (s.clip() && !s.clip()->LoadAudioData())
            LOG::Error("load item clip failed: {0}", s.clip()->name());
    });
}

void SoundManager::StopAll() {
    // The audio data is unloaded while the source still holds its clip, because both the call and
    // the log line need it. The sources themselves stay, so the next `PlayAudio` on a channel
    // reuses its source.
    auto stop = [](AudioSource& s, const char* failed) {
        if (s.clip() && !s.clip()->UnloadAudioData())
            LOG::Error("{0}: {1}", failed, s.clip()->name());
        s.Stop();
        s.set_clip(nullptr);
    };
    stop(*Music(), "unload BgmSource clip failed");
    ForEachChannel([&](AudioSource& s) { stop(s, "unload item clip failed"); });
}

void SoundManager::DeleteAudio(const std::string& audioName) {
    // Has its own loop because matching channels are erased as well as dead ones. A live match is
    // stopped and its component destroyed before its entry goes.
    for (auto it = sourceList.begin(); it != sourceList.end();) {
        AudioSource* s = it->second.get();
        if (s && !Holds(*s, audioName)) {
            ++it;
            continue;
        }
        if (s) {
            s->Stop();
            GameObject::Destroy(s);
        }
        it = sourceList.erase(it);
    }
}

void RegisterSoundManager() {
    ComponentRegistry::Register<SoundManager>("SoundManager");
    ManagerFactories::Define("SoundManager", [](Facade& f) -> Component* {
        return f.AddManager<SoundManager>("SoundManager");
    });
}

}  // namespace reef
