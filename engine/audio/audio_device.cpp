/*
 * Runs the single SDL_mixer output: opens and closes the device, hands out mixer channels and
 * converts clips to the output format. AcquireChannel and VoiceOf open the device on demand, while
 * the calls that act on a channel do nothing when it is closed. All of them share the State behind
 * S(). Its generation ties channels and voices to one opening of the device: Close raises it,
 * after which VoiceOf converts a clip anew and Play ignores older voices.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/assets/audio_clip.h"
#include "engine/core/debug.h"

namespace reef {

// The chunk borrows the memory of samples, so a voice cannot be copied and samples must not be
// resized once the chunk exists. The destructor body runs before samples is destroyed, so the
// channels stop before their data goes away.
struct AudioDevice::Voice {
    std::vector<std::uint8_t> samples;  // the output format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
    std::uint64_t generation = 0;

    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;
    ~Voice() {
        if (chunk) Mix_FreeChunk(chunk);  // stops the channels still playing it
    }
};

namespace {

constexpr int kChunkFrames = 1024;

// freeChannels is used as a stack. generation starts at 1, so the 0 in a new Voice or AudioSource
// matches no device. sdlAudio records that the SDL subsystem was started here and has to be quit.
// failed stops further attempts until Configure or Reset clears it.
struct State {
    std::string driver = "dummy", diskFile;
    bool open = false, failed = false, sdlAudio = false;
    std::uint64_t generation = 1;
    int allocated = 0;
    std::vector<int> freeChannels;
};

State& S() {
    static State s;
    return s;
}

// Maps 0..1 to the mixer's 0..128: 0.5 gives 64, and anything above 1 gives 128.
int MixVolume(float volume) {
    if (!(volume > 0)) return 0;  // NaN too
    return int(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

void AudioDevice::Configure(std::string driver, std::string diskFile) {
    Close();
    S().driver = std::move(driver);
    S().diskFile = std::move(diskFile);
    S().failed = false;
}

bool AudioDevice::Open() {
    State& s = S();
    if (s.open) return true;
    if (s.failed) return false;
    // The override priority lets the configured driver win over the SDL_AUDIODRIVER environment
    // variable. An empty name removes a hint set by an earlier configuration.
    if (s.driver.empty())
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    else
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, s.driver.c_str(), SDL_HINT_OVERRIDE);
    // Set before the device opens, since SDL's disk driver reads the variable when it opens its
    // file.
    if (!s.diskFile.empty()) SDL_setenv("SDL_DISKAUDIOFILE", s.diskFile.c_str(), 1);
    std::string error;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
    } else {
        s.sdlAudio = true;
        // The final 0 allows no change of format, so SDL converts for the hardware and VoiceOf can
        // rely on the constants.
        if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kChunkFrames, nullptr, 0) != 0)
            error = Mix_GetError();
    }
    if (!error.empty()) {
        if (s.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlAudio = false;
        s.failed = true;
        const std::string driver = s.driver.empty() ? "the default driver" : "driver " + s.driver;
        Debug::LogWarning("Audio: no output device (" + driver + ": " + error +
                          "); the game runs silent");
        return false;
    }
    s.open = true;
    s.allocated = Mix_AllocateChannels(0);
    s.freeChannels.clear();
    for (int i = s.allocated - 1; i >= 0; --i) s.freeChannels.push_back(i);
    return true;
}

void AudioDevice::Close() {
    State& s = S();
    if (s.open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        // Raised only when a device really closed; repeated calls to Close leave it alone.
        ++s.generation;
    }
    if (s.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = s.sdlAudio = false;
    s.allocated = 0;
    s.freeChannels.clear();
}

bool AudioDevice::isOpen() {
    return S().open;
}

std::uint64_t AudioDevice::generation() {
    return S().generation;
}

int AudioDevice::AcquireChannel() {
    State& s = S();
    if (!Open()) return -1;
    if (s.freeChannels.empty()) {
        // Grows from nothing to 16 channels, then to 32, 64 and so on.
        const int grown = std::max(16, s.allocated * 2);
        const int got = Mix_AllocateChannels(grown);
        // Pushed from the highest number down, so the lowest new channel is handed out first.
        for (int i = got - 1; i >= s.allocated; --i) s.freeChannels.push_back(i);
        s.allocated = got;
        if (s.freeChannels.empty()) return -1;
    }
    const int channel = s.freeChannels.back();
    s.freeChannels.pop_back();
    return channel;
}

// The caller must hold the channel from the current generation and release it once; a second
// release would put it on the free list twice and give it to two sources. The volume is restored
// for the next holder.
void AudioDevice::ReleaseChannel(int channel) {
    State& s = S();
    if (!s.open || channel < 0 || channel >= s.allocated) return;
    Mix_HaltChannel(channel);
    Mix_Volume(channel, MIX_MAX_VOLUME);
    s.freeChannels.push_back(channel);
}

std::shared_ptr<const AudioDevice::Voice> AudioDevice::VoiceOf(const AudioClip& clip) {
    if (!Open()) return nullptr;
    // A voice kept on the clip is reused only while the device it was made for is still open.
    if (auto kept = std::static_pointer_cast<const Voice>(clip.playback());
        kept && kept->generation == S().generation)
        return kept;
    auto fail = [&](const std::string& why) -> std::shared_ptr<const Voice> {
        Debug::LogError("AudioClip '" + clip.name() + "' cannot be played: " + why);
        return nullptr;
    };
    if (clip.loadState() != AudioDataLoadState::Loaded || clip.pcm().empty())
        return fail("its audio data is not loaded");
    const std::vector<float> data = clip.GetData();
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, Uint8(std::min(clip.channels(), 255)),
                          clip.frequency(), AUDIO_S16SYS, kChannels, kFrequency) < 0)
        return fail(SDL_GetError());
    const std::size_t bytes = data.size() * sizeof(float);
    // cvt.len is an int, and the buffer needs len_mult times that size, so the product must fit as
    // well.
    if (bytes > std::size_t(INT_MAX / std::max(1, cvt.len_mult)))
        return fail("it is too long to convert");
    auto voice = std::make_shared<Voice>();
    // SDL converts in place, so the buffer is made large enough for the intermediate stages. One
    // second of mono float at 22050 Hz enters as 88200 bytes and comes out as about 176400 bytes
    // of 16-bit stereo.
    voice->samples.resize(bytes * std::size_t(cvt.len_mult));
    std::memcpy(voice->samples.data(), data.data(), bytes);
    cvt.buf = voice->samples.data();
    cvt.len = int(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) return fail(SDL_GetError());
    // Trimmed before the chunk is made, because Mix_QuickLoad_RAW keeps the pointer and does not
    // copy the samples.
    voice->samples.resize(std::size_t(cvt.len_cvt));
    voice->chunk = Mix_QuickLoad_RAW(voice->samples.data(), Uint32(voice->samples.size()));
    if (!voice->chunk) return fail(Mix_GetError());
    voice->generation = S().generation;
    clip.SetPlayback(voice);
    return voice;
}

// The caller must keep the voice alive while it plays, as AudioSource does with voice_. The volume
// is set before the start so that no sound is mixed at the previous level.
void AudioDevice::Play(int channel, const Voice& voice, bool loop, float volume) {
    if (!S().open || voice.generation != S().generation) return;
    Mix_HaltChannel(channel);
    Mix_Volume(channel, MixVolume(volume));
    if (Mix_PlayChannel(channel, voice.chunk, loop ? -1 : 0) < 0)
        Debug::LogError(std::string("Audio: a channel cannot play: ") + Mix_GetError());
}

// SDL_mixer takes channel -1 to mean all channels, so a source without a channel must be stopped
// here; the methods below check for the same reason.
void AudioDevice::SetVolume(int channel, float volume) {
    if (S().open && channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

void AudioDevice::Pause(int channel) {
    if (S().open && channel >= 0) Mix_Pause(channel);
}

void AudioDevice::Resume(int channel) {
    if (S().open && channel >= 0) Mix_Resume(channel);
}

void AudioDevice::Halt(int channel) {
    if (S().open && channel >= 0) Mix_HaltChannel(channel);
}

bool AudioDevice::Playing(int channel) {
    return S().open && channel >= 0 && Mix_Playing(channel) != 0;
}

// The generation is not set back, so voices made before the reset are still recognised as old.
void AudioDevice::Reset() {
    Close();
    S().driver = "dummy";
    S().diskFile.clear();
    S().failed = false;
}

}  // namespace reef
