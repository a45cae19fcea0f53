#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "startup/manager.h"

namespace reef {

// The "SoundManager": background music on one source and sound effects on numbered channels,
// each an AudioSource on the manager's own object, created when a clip is first played on it.
// Volumes come from the prefs "BgmVal" (music) and "SoundVal" (effects); a missing value reads
// as 0. Clips are compared by name. Main thread only.
class SoundManager : public Manager {
public:
    std::string TypeName() const override { return "SoundManager"; }

    static constexpr const char* kMusicVolume = "BgmVal";
    static constexpr const char* kEffectVolume = "SoundVal";

    // The music source (added at Start, or by the first use before it).
    Ref<AudioSource> BgmSource;
    // Effect channels by number (never 0, the music). A destroyed source is dropped when next
    // met.
    std::map<std::int32_t, Ref<AudioSource>> sourceList;

    // Plays `clip` as music (type 0) or on effect channel `type`. On an existing channel with
    // `wait`, a clip of the same name still playing is left alone. A missing clip is a logged
    // error.
    void PlayAudio(const std::shared_ptr<AudioClip>& clip, std::int32_t type, bool loop, bool wait);
    // A new source registered as channel `id`; throws reef::Error for 0 or an existing channel.
    AudioSource* AddSource(std::int32_t id);
    // Pauses (isStop) or restarts every effect channel playing a clip named `audioName`.
    void StopAudio(const std::string& audioName, bool isStop);
    // "BgmVal" sets the music volume, any other name the volume of every effect channel.
    void SetAudioValue(const std::string& audioName, float value);
    // Sets every effect channel to the stored "SoundVal".
    void UpdateAudioVal();
    // True when some effect channel holds a clip named `audioName`, playing or not.
    bool AudioIsTrue(const std::string& audioName);
    // Loads the data of the music clip and of every channel's clip; failures are logged.
    void LoadAll();
    // Unloads every clip's data, stops every source and takes its clip away.
    void StopAll();
    // Stops the effect channels holding a clip named `audioName`, removes their sources (the
    // components only, never the managers' object) and forgets the channels. The clips stay
    // loaded: the scripts own them.
    void DeleteAudio(const std::string& audioName);

    void Start() override;

private:
    AudioSource* Music();
    // Live channels; destroyed ones are dropped from `sourceList`.
    template <class F>
    void ForEachChannel(F&& f);
    static bool Holds(const AudioSource& s, const std::string& audioName);
};

// Registers the component and defines the manager "SoundManager". Idempotent.
void RegisterSoundManager();

}  // namespace reef
