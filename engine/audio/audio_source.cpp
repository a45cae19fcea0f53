/*
 * Plays a clip for a game object and keeps its own stopped, playing or paused state beside the
 * mixer's. Play loads the clip, takes a channel if the source has no current one, gets the
 * converted voice and starts it; the channel is then kept until OnDestroy. While playing, a set
 * voice_ means that the mixer decides when the clip ends, and a null one means that the clock
 * does.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_lookup.h"
#include "engine/core/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace reef {

// A channel number means something only in the generation it was acquired in; a device opened
// later may give the same number to another source.
bool AudioSource::OnDevice() const {
    return channel_ >= 0 && generation_ == AudioDevice::generation() && AudioDevice::isOpen();
}

double AudioSource::Now() const {
    return Time::realtimeSinceStartup();
}

// Setting the same clip again leaves it playing.
void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
    if (clip != clip_) Stop();
    clip_ = std::move(clip);
}

void AudioSource::set_volume(float volume) {
    volume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;  // NaN reads as 0
    if (OnDevice()) AudioDevice::SetVolume(channel_, volume_);
}

// Stops the channel before letting go of the voice, but keeps channel_ for the next Play.
void AudioSource::Halt() {
    if (OnDevice()) AudioDevice::Halt(channel_);
    voice_.reset();
    state_ = PlayState::Stopped;
}

void AudioSource::Play() {
    // Halting first means that each early return below leaves the source stopped.
    Halt();
    const std::string who = "AudioSource on '" + (gameObject() ? gameObject()->name : "") + "'";
    if (!clip_ || !clip_->alive()) {
        Debug::LogError(who + " has no clip to play");
        return;
    }
    if (!clip_->LoadAudioData()) {
        Debug::LogError(who + ": the data of clip '" + clip_->name() + "' cannot be loaded");
        return;
    }
    if (AudioDevice::Open()) {
        if (!OnDevice()) {
            channel_ = AudioDevice::AcquireChannel();
            generation_ = AudioDevice::generation();
        }
        voice_ = channel_ >= 0 ? AudioDevice::VoiceOf(*clip_) : nullptr;
        // With an open device, a missing voice leaves the source stopped; the clock takes over
        // only when no device opens.
        if (!voice_) return;  // logged, naming the clip
        AudioDevice::Play(channel_, *voice_, loop_, volume_);
    }
    startedAt_ = Now();
    playedBeforePause_ = 0;
    state_ = PlayState::Playing;
}

void AudioSource::Stop() {
    Halt();
}

void AudioSource::Pause() {
    if (state_ != PlayState::Playing) return;
    if (OnDevice()) AudioDevice::Pause(channel_);
    // Collects the time played so far: started at 10 and paused at 12.5 gives 2.5. After UnPause
    // at 20, isPlaying at 21 compares 2.5 + 1 = 3.5 seconds with the clip's length.
    playedBeforePause_ += Now() - startedAt_;
    state_ = PlayState::Paused;
}

void AudioSource::UnPause() {
    if (state_ != PlayState::Paused) return;
    if (OnDevice()) AudioDevice::Resume(channel_);
    startedAt_ = Now();
    state_ = PlayState::Playing;
}

bool AudioSource::isPlaying() const {
    if (state_ != PlayState::Playing) return false;
    // If the device has closed since Play, this reads as not playing and does not fall back to the
    // clock.
    if (voice_) return OnDevice() && AudioDevice::Playing(channel_);
    // No device: the clip plays for its length.
    return loop_ || (clip_ && playedBeforePause_ + (Now() - startedAt_) < clip_->length());
}

void AudioSource::Awake() {
    // Checks for a clip first, as Play would log an error without one.
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
    Halt();
}

void AudioSource::OnDestroy() {
    Halt();
    // A channel from an older generation is only forgotten, since its number may now belong to
    // another source.
    if (channel_ >= 0 && generation_ == AudioDevice::generation())
        AudioDevice::ReleaseChannel(channel_);
    channel_ = -1;
}

void RegisterAudioComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    using json = nlohmann::json;
    ComponentRegistry::Register<AudioSource>("AudioSource")
        .Custom(
            "volume", "float", [](const AudioSource& s) { return json(s.volume()); },
            [](AudioSource& s, const json& j) {
                // Checked by hand because get<float> would accept true as 1. The setter then
                // clamps, so 1.5 is stored as 1.
                if (!j.is_number()) throw Error("expects float, got " + std::string(j.type_name()));
                s.set_volume(j.get<float>());
            })
        .Custom(
            "loop", "bool", [](const AudioSource& s) { return json(s.loop()); },
            [](AudioSource& s, const json& j) {
                if (!j.is_boolean()) throw Error("expects bool, got " + std::string(j.type_name()));
                s.set_loop(j.get<bool>());
            })
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Custom(
            "clip", "AudioClip", [](const AudioSource& s) { return AssetLookup::NameOf(s.clip()); },
            [](AudioSource& s, const json& j) {
                s.set_clip(AssetLookup::FromField<AudioClip>(j, "audio clip"));
            });
}

}  // namespace reef
