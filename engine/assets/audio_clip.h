#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"

namespace reef {

// Whether a clip's sample data is in memory.
enum class AudioDataLoadState : std::int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Failed = 3 };

// A sound decoded from a WAV or Ogg Vorbis file: its format and its interleaved PCM data (WAV
// data unchanged, Vorbis as 16-bit). The clip keeps the file's bytes, so that its sample data can
// be unloaded and loaded again.
class AudioClip : public Asset {
public:
    std::string TypeName() const override { return "AudioClip"; }

    // Reads a RIFF/WAVE file (PCM 8/16/24/32-bit or 32-bit float, also in the extensible
    // format). nullptr with `error` set for anything else.
    static std::shared_ptr<AudioClip> FromWav(std::string name, std::span<const std::uint8_t> wav,
                                              std::string* error);
    // Reads an Ogg Vorbis stream. nullptr with `error` set when it does not decode.
    static std::shared_ptr<AudioClip> FromOgg(std::string name, std::span<const std::uint8_t> ogg,
                                              std::string* error);
    // A WAV or Ogg Vorbis file, told apart by its first bytes.
    static std::shared_ptr<AudioClip> Decode(std::string name, std::string bytes,
                                             std::string* error);
    // The file at `path`, named by its file name without the extension.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::string& path, std::string* error);

    AudioDataLoadState loadState() const { return loadState_; }
    // Decodes the file's bytes again when the data was unloaded; true when the data is in
    // memory. A destroyed clip has nothing to load.
    bool LoadAudioData();
    // Frees the sample data (the format and length stay); true when the clip was alive.
    bool UnloadAudioData();

    // The output's converted copy of the data, kept by the audio device and dropped with the
    // data. Opaque here.
    const std::shared_ptr<const void>& playback() const { return playback_; }
    void SetPlayback(std::shared_ptr<const void> p) const { playback_ = std::move(p); }

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int bitsPerSample() const { return bitsPerSample_; }
    bool isFloat() const { return float_; }
    // Sample frames per channel (also while the data is unloaded).
    std::int64_t samples() const { return samples_; }
    // Seconds.
    double length() const { return frequency_ > 0 ? double(samples_) / frequency_ : 0.0; }
    // The data chunk, cut to whole frames; empty while unloaded.
    const std::vector<std::uint8_t>& pcm() const { return pcm_; }
    // The samples as floats in [-1, 1], interleaved by channel.
    std::vector<float> GetData() const;

    static bool Accepts(AssetType t) { return t == AssetType::Audio; }

protected:
    void ReleaseData() override;

private:
    explicit AudioClip(std::string name) : Asset(std::move(name), AssetType::Audio) {}

    // Fill format and data from `source_`; false with `error` set (the clip is then unchanged
    // but for its data, which is freed).
    bool DecodeSource(std::string* error);
    bool ReadWav(std::span<const std::uint8_t> wav, std::string* error);
    bool ReadOgg(std::span<const std::uint8_t> ogg, std::string* error);

    int channels_ = 0, frequency_ = 0, bitsPerSample_ = 0;
    bool float_ = false;
    std::int64_t samples_ = 0;
    std::vector<std::uint8_t> pcm_;
    std::vector<std::uint8_t> source_;
    AudioDataLoadState loadState_ = AudioDataLoadState::Unloaded;
    mutable std::shared_ptr<const void> playback_;
};

}  // namespace reef
