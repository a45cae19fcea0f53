// A component that plays one clip at a time through its own mixer channel. Without an output
// device it keeps the same play state by the clock (a clip plays for its length), so that game
// logic does not depend on the device. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/core/component.h"

namespace reef {

class AudioSource : public Component {
public:
    std::string TypeName() const override { return "AudioSource"; }

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops the one playing.
    void set_clip(std::shared_ptr<AudioClip> clip);
    float volume() const { return volume_; }
    // Clamped to 0..1; applies at once to a clip that is playing.
    void set_volume(float volume);
    bool loop() const { return loop_; }
    // Applies at the next Play.
    void set_loop(bool loop) { loop_ = loop; }
    bool playOnAwake = false;

    // Plays the clip from its start (loading its data first when it was unloaded). Without a
    // clip, or when the clip cannot be played, logs an error naming the object and plays nothing.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Playing and not paused.
    bool isPlaying() const;
    bool isPaused() const { return state_ == PlayState::Paused; }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class PlayState { Stopped, Playing, Paused };
    bool OnDevice() const;
    void Halt();
    double Now() const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    bool loop_ = false;
    PlayState state_ = PlayState::Stopped;
    int channel_ = -1;
    std::uint64_t generation_ = 0;
    std::shared_ptr<const AudioDevice::Voice> voice_;
    // Without a device: when the clip started and how long it played before a pause.
    double startedAt_ = 0, playedBeforePause_ = 0;
};

// Registers AudioSource with its template fields (volume, loop, playOnAwake, clip by asset
// name). Idempotent.
void RegisterAudioComponents();

}  // namespace reef
