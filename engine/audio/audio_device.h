// The audio output: one SDL2_mixer device, opened on first use. A window session plays through
// the platform's default driver, a headless run through SDL's "dummy" driver (mixed, never
// heard); tests pick "disk", which writes the mixed samples to a file. When no device opens, one
// line is logged and the game runs silent: sources then keep their play state by the clock.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace reef {

class AudioClip;

class AudioDevice {
public:
    // The SDL audio driver ("" for the platform's default, "dummy" (the default until
    // configured), "disk") and, for "disk", the file that
    // receives the mixed samples (signed 16-bit, interleaved stereo at `frequency()`). Closes an
    // open device; the next use opens the new one.
    static void Configure(std::string driver, std::string diskFile = {});
    // Opens the device unless it is open; false when there is none (logged once per Configure).
    static bool Open();
    // Stops every channel and closes the device (the disk driver's file is complete then).
    static void Close();
    static bool isOpen();
    // Changes whenever the device closes: channels and converted clips of an older generation
    // are gone.
    static std::uint64_t generation();

    // The output format.
    static constexpr int kFrequency = 44100;
    static constexpr int kChannels = 2;

    // A mixer channel for one source, or -1 when the device is not open.
    static int AcquireChannel();
    static void ReleaseChannel(int channel);

    // The clip's data converted to the output format, made on first use and kept on the clip
    // until its data is unloaded; null (and logged, naming the clip) when it cannot be.
    struct Voice;
    static std::shared_ptr<const Voice> VoiceOf(const AudioClip& clip);
    // Plays the voice on the channel from its start, looping or once, at `volume` (0 to 1).
    static void Play(int channel, const Voice& voice, bool loop, float volume);
    static void SetVolume(int channel, float volume);
    static void Pause(int channel);
    static void Resume(int channel);
    static void Halt(int channel);
    // The channel still has a clip to play (paused counts).
    static bool Playing(int channel);

    // Closes the device and forgets the configuration (tests).
    static void Reset();
};

}  // namespace reef
